// A log file that another program holds without sharing cannot be opened; the task then
// runs with a closed sink. And while the log is open, others may read it but not write.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/log_sink.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

TEST(LogSinkWin32Test, FileHeldElsewhereGivesAClosedSink) {
  n_test::t_ScratchFolder temp;
  const std::wstring path = temp.File(L"held.log.txt");
  n_test::WriteBytes(path, "other program's data");
  HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  LogSink sink;
  EXPECT_FALSE(OpenLog(sink, path));
  EXPECT_FALSE(sink.IsOpen());
  sink.Write(L"lost");
  CloseHandle(holder);
  EXPECT_EQ(n_test::ReadBytes(path), "other program's data");
}

TEST(LogSinkWin32Test, OpenLogDeniesOtherWriters) {
  n_test::t_ScratchFolder temp;
  const std::wstring path = temp.File(L"mine.log.txt");
  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, path));
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer =
      CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  CloseLog(sink);
}

}  // namespace
}  // namespace n_pov
