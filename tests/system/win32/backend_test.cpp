// What only Windows can show: the resource type is the name "RT_RCDATA", the command line
// comes from the system, and a file open for writing is not shared for writing.
#include <gtest/gtest.h>

#include <windows.h>

#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

// Each code in the first list counts as a drive that cannot take a hard link, for example another
// volume, the link limit or write protection. A missing file or path, a name already taken, a full
// disk and 0 do not count.
TEST(Win32LinkErrorTest, OnlyCodesOfADriveWithoutLinksSendTheTaskElsewhere) {
  for (const DWORD code : {ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION, ERROR_ACCESS_DENIED,
                           ERROR_NOT_SAME_DEVICE, ERROR_TOO_MANY_LINKS, ERROR_WRITE_PROTECT}) {
    EXPECT_TRUE(IsNoHardLinkError(code)) << code;
  }
  for (const DWORD code : {DWORD{0}, DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_PATH_NOT_FOUND},
                           DWORD{ERROR_ALREADY_EXISTS}, DWORD{ERROR_DISK_FULL}}) {
    EXPECT_FALSE(IsNoHardLinkError(code)) << code;
  }
}

TEST(Win32ResourceTest, TypeIsTheNameNotTheNumber) {
  // Resource 900 must be found under the type given as the string "RT_RCDATA", and not under the
  // numeric RT_RCDATA type, 10.
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(900), L"RT_RCDATA"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(900), MAKEINTRESOURCEW(10)), nullptr);
}

TEST(Win32CommandLineTest, ComesFromTheSystem) {
  char name[] = "ignored";
  char* argv[] = {name};
  // On Windows the argv passed in is ignored. The arguments come from the system, so the first one
  // holds this test program's path.
  SetCommandLineArguments(1, argv);
  const auto arguments = CommandLineArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments[0].find(L"system_test"), std::wstring::npos);
}

// Another letter case or an 8.3 short name must not hide which file a path names.
TEST(Win32ResolvedPathTest, CaseAndShortNamesResolveToTheLongName) {
  n_test::t_ScratchFolder temp;
  const std::wstring folder = temp.File(L"TEMP Kivo Encoder");
  ASSERT_TRUE(CreateFolder(folder));
  const std::wstring file = folder + L"\\clip.avi";
  n_test::WriteBytes(file, "RIFF");
  const std::wstring resolved = ResolvedPath(file);
  ASSERT_FALSE(resolved.empty());
  EXPECT_NE(resolved.find(L"\\TEMP Kivo Encoder\\clip.avi"), std::wstring::npos)
      << n_system::ToUtf8(resolved);

  std::wstring upper = file;
  // CharUpperW converts the buffer in place up to its terminating null.
  CharUpperW(&upper[0]);
  EXPECT_EQ(ResolvedPath(upper), resolved);
  wchar_t shortName[MAX_PATH];
  // A result of 0 means failure, and a result of MAX_PATH or more means the buffer was too small.
  // Both asserts together ensure shortName holds a complete path.
  const DWORD length = GetShortPathNameW(file.c_str(), shortName, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  // On a volume without 8.3 names the short form equals the long one, and this check fails with
  // the message instead.
  EXPECT_EQ(std::wstring(shortName).find(L"TEMP Kivo Encoder"), std::wstring::npos)
      << "no short name here";
  EXPECT_EQ(ResolvedPath(shortName), resolved);
}

TEST(Win32ShareTest, OpenForWriteDeniesOtherWriters) {
  n_test::t_ScratchFolder temp;
  const std::wstring path = temp.File(L"held.txt");
  std::FILE* stream = OpenExclusiveForWrite(path);
  ASSERT_NE(stream, nullptr);
  // Sharing everything in the second open means any sharing violation comes from the mode the
  // stream was opened with.
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer =
      CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  HANDLE reader =
      CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  // The stream denies only other writers, so reading must still succeed.
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  std::fclose(stream);

  // A program that holds the file without sharing makes the open fail.
  HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The holder shares nothing, so the exclusive open must fail and return null.
  EXPECT_EQ(OpenExclusiveForWrite(path), nullptr);
  CloseHandle(holder);
}

}  // namespace
}  // namespace n_pov::n_system
