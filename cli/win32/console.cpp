// Win32 console: a character device on standard output is a console; Ctrl+C, Ctrl+Break
// and closing the console window set the flag (returning TRUE keeps the process alive
// until the loop has cleaned up).
#include <windows.h>

#include "cli/console.h"

namespace n_pov {

namespace {
BOOL WINAPI OnConsoleEvent(DWORD) {
  RequestInterrupt();
  return TRUE;
}
}  // namespace

void InstallInterruptHandler() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool OutputIsTerminal() { return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR; }

unsigned TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return static_cast<unsigned>(width);
  }
  return 80;
}

}  // namespace n_pov
