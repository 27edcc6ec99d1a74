// The platform-independent parts of system/fs.h.
#include <chrono>

#include "system/fs.h"

namespace n_pov::n_system {

std::int64_t CurrentTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace n_pov::n_system
