// The file-system helpers: folders, links and removal, resolved paths, renames and copies,
// the clock, exclusive opening.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

TEST(FsTest, FoldersLinksAndRemoval) {
  n_test::t_ScratchFolder temp;
  const std::wstring folder = temp.File(L"sub");
  EXPECT_FALSE(IsFolder(folder));
  // CreateFolder returns false when the folder already exists.
  EXPECT_TRUE(CreateFolder(folder));
  EXPECT_FALSE(CreateFolder(folder));
  EXPECT_TRUE(IsFolder(folder));

  const std::wstring file = folder + kPathSeparator + L"a \u00e9.txt";
  n_test::WriteBytes(file, "content");
  EXPECT_FALSE(IsFolder(file));
  const std::wstring link = temp.File(L"link.txt");
  // A second name for the same file; creating it again fails because the name is taken.
  ASSERT_TRUE(CreateHardLink(link, file));
  EXPECT_FALSE(CreateHardLink(link, file));  // the link's name is taken
  EXPECT_EQ(n_test::ReadBytes(link), "content");

  // RemoveFile refuses a folder and leaves it in place.
  EXPECT_FALSE(RemoveFile(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(RemoveFile(link));
  // A second removal of the same name fails and sets a nonzero LastSystemError.
  EXPECT_FALSE(RemoveFile(link));
  EXPECT_NE(LastSystemError(), 0u);
  // Removing one hard-link name leaves the other name and its contents.
  EXPECT_EQ(n_test::ReadBytes(file), "content");
}

TEST(FsTest, ResolvedPathsNameTheSameFileOneWay) {
  n_test::t_ScratchFolder temp;
  const std::wstring sep(1, kPathSeparator);
  ASSERT_TRUE(CreateFolder(temp.File(L"sub")));
  const std::wstring file = temp.File(L"clip.avi");
  n_test::WriteBytes(file, "RIFF");
  const std::wstring resolved = ResolvedPath(file);
  ASSERT_FALSE(resolved.empty());
  // Paths through ".." and "." resolve to the same string as the direct path, and a missing file
  // resolves to an empty string.
  EXPECT_EQ(ResolvedPath(temp.File(L"sub") + sep + L".." + sep + L"clip.avi"), resolved);
  EXPECT_EQ(ResolvedPath(temp.File(L".") + sep + L"clip.avi"), resolved);
  EXPECT_EQ(ResolvedPath(temp.File(L"missing.avi")), L"");
  // The last 9 characters are the separator plus the 8-character file name.
  EXPECT_EQ(resolved.substr(resolved.size() - 9), sep + L"clip.avi");
}

TEST(FsTest, RenamesAndCopiesNeverTakeAnotherFilesNameUnasked) {
  n_test::t_ScratchFolder temp;
  const std::wstring a = temp.File(L"a.264"), b = temp.File(L"b.264"), c = temp.File(L"c.264");
  n_test::WriteBytes(a, "new");
  n_test::WriteBytes(b, "old");
  // Neither call may take an existing name: b keeps its contents.
  EXPECT_FALSE(RenameToNew(a, b));
  EXPECT_FALSE(CopyToNew(a, b));
  EXPECT_EQ(n_test::ReadBytes(b), "old");  // a refused copy leaves the taken name alone
  EXPECT_TRUE(CopyToNew(a, c));
  EXPECT_EQ(n_test::ReadBytes(c), "new");
  EXPECT_FALSE(CopyToNew(temp.File(L"missing"), temp.File(L"d.264")));
  // Only a, b and c exist; the copy of a missing file created nothing.
  EXPECT_EQ(temp.Entries().size(), 3u);
  // RenameOver replaces b, so c is gone and RenameToNew can then use its name again, leaving a and
  // c.
  EXPECT_TRUE(RenameOver(c, b));
  EXPECT_EQ(n_test::ReadBytes(b), "new");
  EXPECT_TRUE(RenameToNew(b, c));
  EXPECT_EQ(n_test::ReadBytes(c), "new");
  EXPECT_EQ(temp.Entries().size(), 2u);
  const std::wstring user = UserTempFolder();
  ASSERT_FALSE(user.empty());
  // UserTempFolder returns a folder path ending with a separator.
  EXPECT_EQ(user.back(), kPathSeparator);
  EXPECT_TRUE(IsFolder(user));
  EXPECT_NE(CurrentProcessId(), 0u);
}

TEST(FsTest, ClockAndSleep) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const auto start = std::chrono::steady_clock::now();
  SleepMilliseconds(50);
  const auto slept = std::chrono::steady_clock::now() - start;
  const std::int64_t now = CurrentTime();
  // Accepts a sleep of at least 45 ms for a request of 50.
  EXPECT_GE(slept, std::chrono::milliseconds(45));
  EXPECT_GE(now, before);
  // CurrentTime counts seconds like std::time and must lie within 5 seconds of the earlier
  // reading.
  EXPECT_LE(now, before + 5);
}

TEST(FsTest, OpenExclusiveForWriteEmptiesTheFile) {
  n_test::t_ScratchFolder temp;
  const std::wstring path = temp.File(L"log.txt");
  n_test::WriteBytes(path, "old contents");
  // Opening an existing file empties it at once.
  std::FILE* stream = OpenExclusiveForWrite(path);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(n_test::ReadBytes(path), "");
  std::fputs("a\nb", stream);
  std::fclose(stream);
  EXPECT_EQ(n_test::ReadBytes(path), "a\nb");  // binary: no newline conversion
  // An empty path and a path in a missing folder both return nullptr.
  EXPECT_EQ(OpenExclusiveForWrite(L""), nullptr);
  EXPECT_EQ(OpenExclusiveForWrite(temp.File(L"missing") + kPathSeparator + L"x"), nullptr);
}

}  // namespace
}  // namespace n_pov::n_system
