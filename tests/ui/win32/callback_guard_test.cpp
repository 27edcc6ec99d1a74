// An exception thrown inside a callback that the system calls (a timer, a window procedure)
// ends the program with the exit code an exception reaching wWinMain gives, 713.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "ui/win32/callback_guard.h"

namespace n_pov {
namespace {

// The throw happens inside a timer procedure that DispatchMessageW calls, so the guard is reached
// from a path the system drives.
void CALLBACK ThrowingTimer(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback([] { throw std::runtime_error("from a timer"); });
}

LRESULT CALLBACK ThrowingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_APP throws, so the messages sent while the window is being created still reach
  // DefWindowProcW and creation succeeds.
  return GuardCallback([&]() -> LRESULT {
    if (message == WM_APP) throw std::bad_alloc();
    return DefWindowProcW(window, message, wParam, lParam);
  });
}

void RunTimerUntilItFires() {
  // A thread timer without a window; the loop dispatches its first firing, and the guard ends the
  // process before the loop could return.
  SetTimer(nullptr, 0, 1, &ThrowingTimer);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

void SendToAThrowingWindow() {
  WNDCLASSW type = {};
  type.lpfnWndProc = &ThrowingWindowProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"kivo guard test";
  RegisterClassW(&type);
  // HWND_MESSAGE makes a message-only window, so nothing is shown, and SendMessageW calls the
  // procedure directly on this thread.
  HWND window = CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                              type.hInstance, nullptr);
  SendMessageW(window, WM_APP, 0, 0);
}

TEST(CallbackGuardDeathTest, AnExceptionInACallbackEndsWithExitCode713) {
  // EXPECT_EXIT runs each statement in a child process, so the process the guard ends is not the
  // test runner.
  EXPECT_EXIT(RunTimerUntilItFires(), ::testing::ExitedWithCode(713), "");
  EXPECT_EXIT(SendToAThrowingWindow(), ::testing::ExitedWithCode(713), "");
}

TEST(CallbackGuard, ABodyThatReturnsPassesItsValueOn) {
  // GuardCallback hands back the body's result, and a void body runs exactly once.
  EXPECT_EQ(GuardCallback([] { return 42; }), 42);
  int calls = 0;
  GuardCallback([&] { ++calls; });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace n_pov
