// DeleteFolder and the parts of the temp folder rule that hold on both platforms.
#include <gtest/gtest.h>

#include <chrono>

#include "system/child_process.h"
#include "engine/temp_folder.h"
#include "system/fs.h"
#include "tests/system/process_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

// A one-character string of the platform separator, appended so that folder paths end with a
// separator the way DeleteFolder and TempFolderFor take and give them here.
const std::wstring kSep(1, n_system::kPathSeparator);

TEST(DeleteFolder, MissingFolderSucceedsAtOnce) {
  n_test::t_ScratchFolder scratch;
  const auto start = std::chrono::steady_clock::now();
  // A folder that was never created counts as deleted and returns 0; the 150 ms bound fails the
  // test if the call waits before reporting that success.
  EXPECT_EQ(DeleteFolder(scratch.File(L"never made") + kSep), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(DeleteFolder, RemovesATreeWithReadOnlyFiles) {
  n_test::t_ScratchFolder scratch;
  const std::wstring root = scratch.File(L"TEMP Kivo Encoder") + kSep;
  const std::wstring inner = root + L"deep" + kSep + L"deeper";
  ASSERT_TRUE(n_test::MakeFolder(root));
  ASSERT_TRUE(n_test::MakeFolder(root + L"deep"));
  ASSERT_TRUE(n_test::MakeFolder(inner));
  ASSERT_TRUE(n_test::MakeFolder(root + L"empty"));
  // The tree mixes nested and empty folders, a 70000-byte file, a non-ASCII name and two read-only
  // files, so deletion has to clear the read-only mark before removing a file.
  ASSERT_TRUE(n_test::WriteBytes(root + L"zizivav.exe", std::string(70000, 'z')));
  ASSERT_TRUE(n_test::WriteBytes(root + L"src.avi", "RIFF"));
  ASSERT_TRUE(n_test::WriteBytes(inner + kSep + L"read only.bin", "locked"));
  ASSERT_TRUE(n_test::WriteBytes(root + L"\u00E9t\u00E9.txt", "accents"));
  // Read-only marks are set only after every write, so the writes above cannot be refused.
  ASSERT_TRUE(n_test::MakeReadOnly(root + L"zizivav.exe"));
  ASSERT_TRUE(n_test::MakeReadOnly(inner + kSep + L"read only.bin"));

  EXPECT_EQ(DeleteFolder(root), 0u);
  EXPECT_FALSE(n_test::Exists(root));
  EXPECT_TRUE(n_test::Exists(scratch.Wide()));  // only the folder itself goes
}

TEST(TempFolderFor, SourceWithoutFolderGivesARelativeFolder) {
  // A source name without a folder part gives the bare relative folder name, and an empty name
  // gives the same.
  EXPECT_EQ(TempFolderFor(L"b.avi"), L"TEMP Kivo Encoder" + kSep);
  EXPECT_EQ(TempFolderFor(L""), L"TEMP Kivo Encoder" + kSep);
}

}  // namespace
}  // namespace n_pov::n_system
