// Entry of the Windows program: one copy per logon, process set-up, the configuration,
// the main dialog, and teardown in reverse order.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/configuration.h"
#include "resources/resource_ids.h"
#include "ui/win32/display_win.h"
#include "ui/win32/main_dialog_win.h"
#include "ui/win32/resources_win.h"

namespace {

const int kNoConfiguration = 1610;
const int kUnexpectedException = 713;

void EnableShutdownPrivilege() {
  TOKEN_PRIVILEGES privileges = {};
  HANDLE token = nullptr;
  if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    return;
  }
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) ||
      token == nullptr)
    return;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

// Returns the screen facts, read once for the whole run.
n_pov::DisplayMetrics SetUpProcess() {
  HeapSetInformation(GetProcessHeap(), HeapEnableTerminationOnCorruption, nullptr, 0);
  OleInitialize(nullptr);
  EnableShutdownPrivilege();
  const n_pov::DisplayMetrics display = n_pov::ReadDisplayMetrics();
  INITCOMMONCONTROLSEX controls = {sizeof controls,
                                   ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  return display;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The handle stays open for the life of the process: its existence marks this copy.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Kivo Encoder");
  if (mutex == nullptr) return 0;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }

  const n_pov::DisplayMetrics display = SetUpProcess();
  int exitCode = 0;
  try {
    n_pov::Configuration configuration;
    if (!n_pov::LoadConfiguration(configuration)) {
      exitCode = kNoConfiguration;
    } else {
      n_pov::MainDialog dialog(configuration, display);
      exitCode = static_cast<int>(
          DialogBoxParamW(n_pov::ProgramInstance(), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                          &n_pov::MainDialog::InitialProc, reinterpret_cast<LPARAM>(&dialog)));
    }
  } catch (...) {
    exitCode = kUnexpectedException;
  }
  OleUninitialize();
  return exitCode;
}
