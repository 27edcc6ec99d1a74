/*
 * Starts a failed tool again only on the internal start-up error, and only while attempts remain.
 */
#include "system/launch_retry.h"

namespace n_pov::n_system {

namespace {
constexpr std::uint32_t kErrorInternalError = 1359;  // ERROR_INTERNAL_ERROR
}  // namespace

bool StartAgainAfter(std::uint32_t error, int attempt) {
  // With three attempts, failures on attempts 1 and 2 retry; a failure on attempt 3 is final.
  return error == kErrorInternalError && attempt < kLaunchAttempts;
}

}  // namespace n_pov::n_system
