// Callbacks the system calls (window and dialog procedures, timers, OLE's drop target) must
// not let an exception out: on this toolchain it cannot unwind through the system's frames
// and would end the program with no word and a meaningless exit code. Each callback runs its
// body inside GuardCallback, which ends the program the way wWinMain does for an exception
// that reaches it: exit code 713. The tools die with the program (their job object closes),
// and what a task left in its temporary folder is claimed and emptied by the next run.
#pragma once

#include <windows.h>

namespace n_pov {

constexpr UINT kEscapedExceptionExitCode = 713;

[[noreturn]] inline void EndOnEscapedException() { ExitProcess(kEscapedExceptionExitCode); }

template <typename Body>
auto GuardCallback(Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    EndOnEscapedException();
  }
}

}  // namespace n_pov
