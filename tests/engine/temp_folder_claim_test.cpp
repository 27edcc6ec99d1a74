// Who owns the per-drive temporary folder: claims in this process, and a claim held by another
// process (the test child) that is then killed. The naming rules behind them:
// temp_folder_rules_test.cpp. Which folders are safe to claim: tests/system/folder_lock_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "engine/temp_folder.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/system/process_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

using n_test::Exists;
using n_test::t_ScratchFolder;
using n_test::WriteBytes;

// Claim takes, and Folder returns, a folder path that ends in one platform separator; Base builds
// that form.
const std::wstring kSep(1, n_system::kPathSeparator);

std::wstring Base(const t_ScratchFolder& scratch) {
  return scratch.File(L"TEMP Kivo Encoder") + kSep;
}

// The first line the child writes, without its line end.
std::string FirstLine(n_system::ChildProcess& child) {
  // Polls for up to 20000 ms in 5 ms steps, reading whatever bytes are waiting, until a newline
  // has arrived. The line is then cut at its first CR or LF, so "X\r\n" gives "X". If the child
  // never writes, the partial or empty text makes the caller's ASSERT fail.
  std::string line;
  for (int waited = 0; waited < 20000 && line.find('\n') == std::string::npos; waited += 5) {
    if (const std::uint32_t n = n_system::BytesWaiting(child.stdoutRead)) {
      line += n_system::ReadWaitingBytes(child.stdoutRead, n);
    } else {
      n_test::Pause(5);
    }
  }
  const std::size_t end = line.find_first_of("\r\n");
  return end == std::string::npos ? line : line.substr(0, end);
}

// Within one process, a held folder is never reused or emptied: later claims get siblings 2 and 3,
// and a release frees the base name again.
TEST(TempFolderClaim, ClaimsInOneProcessTakeSiblingsAndLeaveNothing) {
  t_ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  t_TempFolderClaim first, second, third;
  ASSERT_TRUE(first.Claim(base));
  EXPECT_EQ(first.Folder(), base);
  ASSERT_TRUE(WriteBytes(base + L"x264-8.exe", "tool"));

  ASSERT_TRUE(second.Claim(base));
  EXPECT_EQ(second.Folder(), TempFolderSibling(base, 2));
  EXPECT_TRUE(Exists(base + L"x264-8.exe")) << "a held folder must not be emptied";
  ASSERT_TRUE(third.Claim(base));
  EXPECT_EQ(third.Folder(), TempFolderSibling(base, 3));

  // The first lets go: its folder is gone, and the next claim takes the name again.
  first.Release();
  EXPECT_FALSE(Exists(base));
  EXPECT_FALSE(first.Held());
  ASSERT_TRUE(first.Claim(base));
  EXPECT_EQ(first.Folder(), base);

  second.Release();
  third.Release();
  first.Release();
  // After all three releases, siblings 1 through 3 must be gone.
  for (unsigned n = 1; n <= 3; ++n) EXPECT_FALSE(Exists(TempFolderSibling(base, n))) << n;
}

// The leftover has a subfolder, a read-only file and a lock file that no process holds. The claim
// empties all of it and keeps the base name.
TEST(TempFolderClaim, ALeftoverOfADeadRunIsEmptiedAndTaken) {
  t_ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  ASSERT_TRUE(n_test::MakeFolder(base));
  ASSERT_TRUE(n_test::MakeFolder(base + L"sub"));
  ASSERT_TRUE(WriteBytes(base + L"src.avi", "RIFF"));
  ASSERT_TRUE(WriteBytes(base + L"sub" + kSep + L"out.mp4", "mp4"));
  ASSERT_TRUE(WriteBytes(base + n_system::kTempFolderLockName, ""));  // a lock file nobody holds
  ASSERT_TRUE(n_test::MakeReadOnly(base + L"src.avi"));

  t_TempFolderClaim claim;
  ASSERT_TRUE(claim.Claim(base));
  EXPECT_EQ(claim.Folder(), base);
  EXPECT_FALSE(Exists(base + L"src.avi"));
  EXPECT_FALSE(Exists(base + L"sub"));
  claim.Release();
  EXPECT_FALSE(Exists(base));
}

TEST(TempFolderClaim, AFolderHeldByAnotherProcessIsNeverTouchedUntilItDies) {
  t_ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  // The child receives the base path without its trailing separator, and on its first line it
  // prints the folder it claimed, which must equal base.
  const std::wstring arguments = L" claim \"" + base.substr(0, base.size() - 1) + L"\" sleep 60000";
  n_system::LaunchOptions options;
  options.outputPipeSize = n_system::kPipeSize;
  auto owner = n_system::ChildProcess::Launch(n_test::TestChildPath(), arguments, nullptr, options);
  ASSERT_TRUE(owner->HasProcess());
  ASSERT_EQ(FirstLine(*owner), n_system::ToUtf8(base));
  ASSERT_TRUE(WriteBytes(base + L"src.avi", "the other process's work"));

  {
    t_TempFolderClaim mine;
    ASSERT_TRUE(mine.Claim(base));
    // While the child holds base, this claim takes sibling 2. Releasing it at the end of the scope
    // leaves the child's file in place.
    EXPECT_EQ(mine.Folder(), TempFolderSibling(base, 2));
    EXPECT_TRUE(Exists(base + L"src.avi"));
  }
  EXPECT_TRUE(Exists(base + L"src.avi"));

  // Killed, the owner leaves its folder behind; the system has dropped its lock.
  const std::uint32_t pid = owner->processId;
  owner->Release();
  ASSERT_TRUE(n_test::ProcessEnds(pid, 10000));
  t_TempFolderClaim next;
  // Once the child has ended, base counts as a leftover: it is claimed again and its content is
  // removed.
  ASSERT_TRUE(next.Claim(base));
  EXPECT_EQ(next.Folder(), base);
  EXPECT_FALSE(Exists(base + L"src.avi"));
}

// A plain file with the folder's name pushes the claim to sibling 2, and releasing the claim
// leaves that file as it was.
TEST(TempFolderClaim, AFileOfTheFoldersNameIsLeftAlone) {
  t_ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  const std::wstring file = base.substr(0, base.size() - 1);
  ASSERT_TRUE(WriteBytes(file, "the user's file"));
  t_TempFolderClaim claim;
  ASSERT_TRUE(claim.Claim(base));
  EXPECT_EQ(claim.Folder(), TempFolderSibling(base, 2));
  claim.Release();
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(n_system::IsFolder(file));
}

// The parent folder "missing" does not exist, so the folder cannot be made. The claim reports the
// kCreate step and a nonzero error.
TEST(TempFolderClaim, NoFolderCanBeMadeIsAFailureToCreate) {
  t_ScratchFolder scratch;
  const std::wstring base = scratch.File(L"missing") + kSep + L"TEMP Kivo Encoder" + kSep;
  t_TempFolderClaim claim;
  EXPECT_FALSE(claim.Claim(base));
  EXPECT_FALSE(claim.Held());
  EXPECT_EQ(claim.FailedStep(), t_TempFolderClaim::t_Failure::kCreate);
  EXPECT_NE(claim.Error(), 0u);
}

}  // namespace
}  // namespace n_pov
