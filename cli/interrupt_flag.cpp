// The console's names for the process-wide interrupt request, which the waits in the engine
// watch too.
#include "cli/console.h"
#include "system/interrupt.h"

namespace n_pov {

void RequestInterrupt() { n_system::RequestInterrupt(); }
void ClearInterrupt() { n_system::ClearInterrupt(); }
bool InterruptRequested() { return n_system::InterruptRequested(); }

}  // namespace n_pov
