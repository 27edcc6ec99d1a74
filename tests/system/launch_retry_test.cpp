#include "system/launch_retry.h"

#include <gtest/gtest.h>

namespace n_pov::n_system {
namespace {

TEST(LaunchRetry, OnlyTheSystemsOwnStartFailureIsTriedAgainAndOnlyUpToTheLimit) {
  struct t_Case {
    std::uint32_t error;
    int attempt;
    bool again;
  };
  const t_Case cases[] = {
      {1359, 1, true},                    // ERROR_INTERNAL_ERROR: the loader gave up
      {1359, kLaunchAttempts - 1, true},  //
      {1359, kLaunchAttempts, false},     // the last attempt's failure is reported
      {2, 1, false},                      // ERROR_FILE_NOT_FOUND
      {5, 1, false},                      // ERROR_ACCESS_DENIED
      {193, 1, false},                    // ERROR_BAD_EXE_FORMAT
      {0, 1, false},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(StartAgainAfter(c.error, c.attempt), c.again) << c.error << " attempt " << c.attempt;
  }
}

}  // namespace
}  // namespace n_pov::n_system
