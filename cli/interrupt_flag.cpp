// The flag the interrupt handlers set. A sig_atomic_t written from a signal handler and
// read by the loop is all the handler may touch.
#include <csignal>

#include "cli/console.h"

namespace n_pov {

namespace {
volatile std::sig_atomic_t interruptRequested = 0;
}  // namespace

void RequestInterrupt() { interruptRequested = 1; }
void ClearInterrupt() { interruptRequested = 0; }
bool InterruptRequested() { return interruptRequested != 0; }

}  // namespace n_pov
