// What only Windows can show: the resource type is the name "RT_RCDATA", the command line
// comes from the system, and a file open for writing is not shared for writing.
#include <gtest/gtest.h>

#include <windows.h>

#include "system/fs.h"
#include "tests/system/temp_folder.h"

namespace n_pov::n_system {
namespace {

TEST(Win32ResourceTest, TypeIsTheNameNotTheNumber) {
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(900), L"RT_RCDATA"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(900), MAKEINTRESOURCEW(10)), nullptr);
}

TEST(Win32CommandLineTest, ComesFromTheSystem) {
  char name[] = "ignored";
  char* argv[] = {name};
  SetCommandLineArguments(1, argv);
  const auto arguments = CommandLineArguments();
  ASSERT_FALSE(arguments.empty());
  EXPECT_NE(arguments[0].find(L"system_test"), std::wstring::npos);
}

TEST(Win32ShareTest, OpenForWriteDeniesOtherWriters) {
  n_test::TempFolder temp;
  const std::wstring path = temp.File(L"held.txt");
  std::FILE* stream = OpenExclusiveForWrite(path);
  ASSERT_NE(stream, nullptr);
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  std::fclose(stream);

  // A program that holds the file without sharing makes the open fail.
  HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenExclusiveForWrite(path), nullptr);
  CloseHandle(holder);
}

}  // namespace
}  // namespace n_pov::n_system
