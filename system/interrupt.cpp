// A sig_atomic_t written from a signal handler and read by the loops is all a handler may touch.
#include "system/interrupt.h"

#include <algorithm>
#include <csignal>

#include "system/fs.h"

namespace n_pov::n_system {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

// Short enough that an interrupt ends a wait before anyone notices, long enough to cost nothing.
constexpr std::uint32_t kSliceMs = 10;

}  // namespace

void RequestInterrupt() { interruptRequested = 1; }
void ClearInterrupt() { interruptRequested = 0; }
bool InterruptRequested() { return interruptRequested != 0; }

bool SleepUnlessInterrupted(std::uint32_t ms) {
  while (ms > 0) {
    if (InterruptRequested()) return false;
    const std::uint32_t slice = std::min(ms, kSliceMs);
    SleepMilliseconds(slice);
    ms -= slice;
  }
  return !InterruptRequested();
}

}  // namespace n_pov::n_system
