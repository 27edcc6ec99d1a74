// The process-wide interrupt request (Ctrl+C, SIGTERM, the console closing). The front end's
// handler sets it; the waits below the front end end early once it is set, so that the
// front end sees it at once and cleans up.
#pragma once

#include <cstdint>

namespace n_pov::n_system {

void RequestInterrupt();  // async-signal-safe: a signal handler may call it
void ClearInterrupt();
bool InterruptRequested();
// Sleeps `ms`, or less when an interrupt is (or becomes) requested; false then.
bool SleepUnlessInterrupted(std::uint32_t ms);

}  // namespace n_pov::n_system
