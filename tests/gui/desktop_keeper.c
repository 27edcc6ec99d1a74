/* Holds Wine's desktop open for a whole window test. Wine's desktop process shuts down once
 * the last program using it has ended; a program started while it is on its way out (or
 * while a new one is slow to come up on a loaded machine) finds no display driver and ends
 * before it shows a window. This program brings the desktop up by creating a hidden window,
 * says "ready" once that worked, and then lives until its standard input closes. */
#include <windows.h>
#include <stdio.h>

int wmain(void) {
  HWND window = CreateWindowExW(0, L"STATIC", L"desktop keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
  if (window == NULL) {
    fprintf(stderr, "no window: error %lu\n", GetLastError());
    return 1;
  }
  puts("ready");
  fflush(stdout);
  char buffer[256];
  DWORD got;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
  DestroyWindow(window);
  return 0;
}
