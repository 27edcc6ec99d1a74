#include "ui/main_dialog.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(MainDialog, TimerSteps) {
  EXPECT_EQ(DecideTimerStep(true, true, true), TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, true, false), TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, false, false), TimerStep::kTick);
  EXPECT_EQ(DecideTimerStep(false, false, true), TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, true, true), TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, false, false), TimerStep::kNothing);
}

}  // namespace
}  // namespace n_pov
