// Writing the tools: UnpackToolArchive with in-memory archives, a scratch temporary folder and
// a scratch stand-in for the program's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>

#include <cerrno>
#endif

#include "system/file.h"
#include "system/fs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/archive_fixtures.h"
#include "tools/tool_archive.h"
#include "tools/tool_unpacker.h"

namespace n_pov {
namespace {

namespace fs = std::filesystem;
using n_test::t_Bytes;
using n_test::t_ScratchFolder;

n_system::t_ByteRange RangeOf(const t_Bytes& bytes) {
  return {bytes.data(), bytes.data() + bytes.size()};
}

fs::path Under(const t_ScratchFolder& folder, std::size_t row) {
  return folder.Path() / kToolNames[row];
}

class UnpackToolArchiveTest : public ::testing::Test {
 protected:
  const std::vector<t_Bytes> sample_ = n_test::SampleTools();
  const t_Bytes archive_ = n_test::MakeArchive(sample_);
  t_ScratchFolder temp_;
  t_ScratchFolder program_;
};

TEST_F(UnpackToolArchiveTest, WritesEveryToolWithItsExactBytes) {
  ToolSet tools;
  ASSERT_TRUE(UnpackToolArchive(RangeOf(archive_), tools, temp_.Wide(), program_.Wide()));
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tools[i], temp_.Wide() + kToolNames[i]);
    EXPECT_EQ(n_test::ReadByteVector(Under(temp_, i)), sample_[i]);
#ifndef _WIN32
    // The loader refuses a file without execute permission.
    EXPECT_NE(fs::status(Under(temp_, i)).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  }
  EXPECT_EQ(temp_.Entries().size(), kToolCount);
  EXPECT_TRUE(program_.Entries().empty());
}

TEST_F(UnpackToolArchiveTest, ToolSetEndsWithElevenEntriesWhateverItHeld) {
  for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{13}}) {
    SCOPED_TRACE(before);
    ToolSet tools(before, L"stale");
    ASSERT_TRUE(UnpackToolArchive(RangeOf(archive_), tools, temp_.Wide(), program_.Wide()));
    ASSERT_EQ(tools.size(), kToolCount);
    for (std::size_t i = 0; i < kToolCount; ++i) EXPECT_EQ(tools[i], temp_.Wide() + kToolNames[i]);
  }
}

TEST_F(UnpackToolArchiveTest, UserCopiesOfTheFirstSixToolsWin) {
  const t_Bytes userCopy = {'m', 'i', 'n', 'e'};
  n_test::WriteBytes(Under(program_, kToolX265_10), userCopy);
  fs::create_directory(Under(program_, kToolMuxer));  // a folder of that name counts
  for (std::size_t i = kToolProxy; i < kToolCount; ++i) {
    n_test::WriteBytes(Under(program_, i), userCopy);
  }

  ToolSet tools;
  ASSERT_TRUE(UnpackToolArchive(RangeOf(archive_), tools, temp_.Wide(), program_.Wide()));
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    SCOPED_TRACE(i);
    const bool user = i == kToolX265_10 || i == kToolMuxer;
    EXPECT_EQ(tools[i], (user ? program_.Wide() : temp_.Wide()) + kToolNames[i]);
    EXPECT_EQ(fs::exists(Under(temp_, i)), !user);
    // The proxy and its libraries beside the program are ignored: the archive's copies are used.
    if (!user) {
      EXPECT_EQ(n_test::ReadByteVector(Under(temp_, i)), sample_[i]);
    }
  }
  EXPECT_EQ(n_test::ReadByteVector(Under(program_, kToolX265_10)), userCopy);
  EXPECT_EQ(temp_.Entries().size(), kToolCount - 2);
}

TEST_F(UnpackToolArchiveTest, RewritesExistingFilesToTheArchivesSize) {
  for (std::size_t i = 0; i < kToolCount; ++i) {
    // Even rows: longer than the tool; odd rows: a single byte.
    n_test::WriteBytes(Under(temp_, i),
                       i % 2 == 0 ? t_Bytes(2 * sample_[i].size() + 100, 0xEE) : t_Bytes{0xEE});
  }
  ToolSet tools;
  ASSERT_TRUE(UnpackToolArchive(RangeOf(archive_), tools, temp_.Wide(), program_.Wide()));
  for (std::size_t i = 0; i < kToolCount; ++i) {
    EXPECT_EQ(n_test::ReadByteVector(Under(temp_, i)), sample_[i]) << "row " << i;
  }
}

TEST_F(UnpackToolArchiveTest, BadArchiveChangesNothing) {
  t_Bytes truncated(archive_.begin(), archive_.begin() + archive_.size() / 2);
  t_Bytes corrupted = archive_;
  corrupted[corrupted.size() / 3] ^= 0x21;
  t_Bytes hugeU = archive_;  // a page buffer this large fails, or the stream runs dry long before
  n_test::PutU32(hugeU.data(), 0xFFFFFFFFu);
  t_Bytes image;
  std::string error;
  ASSERT_TRUE(BuildToolImage(sample_, image, error));
  n_test::PutU32(image.data() + 8, n_test::ReadU32(image.data() + 8) + 1);
  const t_Bytes badTable = n_test::MakeArchiveOfImage(image);

  const struct {
    const char* what;
    n_system::t_ByteRange range;
  } cases[] = {
      {"no resource", {}},
      {"header only", {archive_.data(), archive_.data() + 16}},
      {"truncated", RangeOf(truncated)},
      {"corrupted", RangeOf(corrupted)},
      {"absurd unpacked size", RangeOf(hugeU)},
      {"size table does not add up", RangeOf(badTable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolSet tools = {L"kept"};
    EXPECT_FALSE(UnpackToolArchive(c.range, tools, temp_.Wide(), program_.Wide()));
    EXPECT_EQ(tools, ToolSet{L"kept"});
    EXPECT_TRUE(temp_.Entries().empty());
  }
}

TEST_F(UnpackToolArchiveTest, FailedWriteReturnsFalseAndKeepsWhatWasDone) {
  // A folder where the proxy should go: every earlier tool is written, then opening fails.
  fs::create_directory(Under(temp_, kToolProxy));
  ToolSet tools;
  EXPECT_FALSE(UnpackToolArchive(RangeOf(archive_), tools, temp_.Wide(), program_.Wide()));
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolProxy; ++i) {
    EXPECT_EQ(tools[i], temp_.Wide() + kToolNames[i]);
    EXPECT_EQ(n_test::ReadByteVector(Under(temp_, i)), sample_[i]) << "row " << i;
  }
  EXPECT_FALSE(fs::exists(Under(temp_, kToolProxy + 1)));
}

#ifndef _WIN32
// The task's error detail is the system's code of the failed write: "no space", not what a
// look for a user copy of a tool left in errno on the way.
TEST_F(UnpackToolArchiveTest, AFullDiskIsReportedAsSuch) {
  const fs::path small = temp_.Path() / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  ToolSet tools;
  n_system::SetLastSystemError(0);
  const bool unpacked =
      UnpackToolArchive(RangeOf(archive_), tools, small.wstring() + L"/", program_.Wide());
  const std::uint32_t error = n_system::LastSystemError();
  umount2(small.c_str(), MNT_DETACH);
  EXPECT_FALSE(unpacked);
  EXPECT_EQ(error, static_cast<std::uint32_t>(ENOSPC));
}
#endif

}  // namespace
}  // namespace n_pov
