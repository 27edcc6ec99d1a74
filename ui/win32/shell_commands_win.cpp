/*
 * Hands paths and addresses to the shell with ShellExecuteW. ShellOpen falls back to the "Open
 * with" chooser, run through RUNDLL32, when no program is registered for the file, and
 * ShowInFolder opens Explorer on the task's result or its source.
 */
#include "ui/win32/shell_commands_win.h"

#include <windows.h>
#include <shellapi.h>

#include "system/file.h"
#include "ui/shell_commands.h"

namespace n_pov {

namespace {

void OpenWith(const std::wstring& path) {
  std::wstring parameters = OpenWithParameters(path);
  if (parameters.empty()) return;
  ShellExecuteW(GetDesktopWindow(), nullptr, L"RUNDLL32.EXE", parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

}  // namespace

void ShellOpen(const std::wstring& path) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(GetDesktopWindow(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns an error code of 32 or less cast to HINSTANCE; only these two
  // no-association codes lead to the chooser, and other failures are left as they are.
  if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE) OpenWith(path);
}

void ShowInFolder(const Task& task) {
  // Example: a done task whose result file is gone shows its source instead.
  const std::wstring& target = task.state == kDone && n_system::FileExists(task.resultPath)
                                   ? task.resultPath
                                   : task.sourcePath;
  std::wstring parameters = SelectInExplorerParameters(target);
  if (parameters.empty()) return;
  ShellExecuteW(GetDesktopWindow(), nullptr, L"explorer", parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

void OpenPage(const std::wstring& address) {
  ShellExecuteW(GetDesktopWindow(), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace n_pov
