// What only the Win32 backend has to get right: the drive-root rule, the shell's deletion
// retries, the job object, and agreement with the system's own command-line splitter.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "system/child_process.h"
#include "system/command_line_split.h"
#include "engine/temp_folder.h"
#include "system/win32/kill_on_close_job.h"
#include "tests/system/process_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

TEST(Win32TempFolder, LiesInTheRootOfTheSourcesDrive) {
  struct t_Case {
    const wchar_t* source;
    const wchar_t* folder;
  };
  for (const t_Case& c : {t_Case{L"E:\\a\\b.avi", L"E:\\TEMP Kivo Encoder\\"},
                          t_Case{L"D:\\clip.avi", L"D:\\TEMP Kivo Encoder\\"},
                          t_Case{L"b.avi", L"TEMP Kivo Encoder\\"},
                          t_Case{L"\\\\server\\share\\c.avs", L"\\TEMP Kivo Encoder\\"}}) {
    EXPECT_EQ(TempFolderFor(c.source), c.folder) << testing::PrintToString(std::wstring(c.source));
  }
}

TEST(Win32DeleteFolder, KeepsTryingWhileAFileIsHeldOpen) {
  n_test::t_ScratchFolder scratch;
  const std::wstring root = scratch.File(L"TEMP Kivo Encoder\\");
  ASSERT_TRUE(n_test::MakeFolder(root));
  ASSERT_TRUE(n_test::WriteBytes(root + L"busy.bin", "busy"));
  // Held the way a tool that is still closing holds its output: no sharing at all.
  HANDLE busy = CreateFileW((root + L"busy.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  std::thread closer([busy] {
    n_test::Pause(1200);
    CloseHandle(busy);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t result = DeleteFolder(root);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  closer.join();
  EXPECT_EQ(result, 0u);
  EXPECT_FALSE(n_test::Exists(root));
  EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(Win32ChildProcess, ToolsRunInsideTheKillOnCloseJob) {
  LaunchOptions none;
  auto child = ChildProcess::Launch(n_test::TestChildPath(), L" sleep 60000", nullptr, none);
  ASSERT_TRUE(child->HasProcess()) << child->lastError;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, child->processId);
  ASSERT_NE(process, nullptr);
  BOOL inJob = FALSE;
  ASSERT_NE(KillOnCloseJob(), nullptr);
  EXPECT_TRUE(IsProcessInJob(process, KillOnCloseJob(), &inJob));
  EXPECT_TRUE(inJob);
  // Wine accepts the priority class and ignores it; only Windows itself can be asked.
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
    EXPECT_EQ(GetPriorityClass(process), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
  }
  child->Release();
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  CloseHandle(process);
}

TEST(Win32SplitCommandLine, AgreesWithTheSystemWithoutDoubledQuotes) {
  // CommandLineToArgvW has an older rule for two quotes inside quotes; everything else matches.
  for (const wchar_t* line :
       {L"tool a b", L"\"C:\\Program Files\\x.exe\" -o \"out dir\\\\\" z",
        L"x a\\\\\\\"b \\\\\"c d\" e\\f", L"x \"\" \"a b\"c \\\\", L"x\ta  b\t"}) {
    int count = 0;
    wchar_t** system = CommandLineToArgvW(line, &count);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(SplitCommandLine(line), std::vector<std::wstring>(system, system + count))
        << testing::PrintToString(std::wstring(line));
    LocalFree(system);
  }
}

}  // namespace
}  // namespace n_pov::n_system
