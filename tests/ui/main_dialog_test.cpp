/*
 * Pins DecideTimerStep's choice among wait, tick, run dry and nothing. When the first flag is set,
 * the cases show the second choosing wait over tick; when it is clear, the third chooses run dry
 * over nothing.
 */
#include "ui/main_dialog.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(MainDialog, TimerSteps) {
  EXPECT_EQ(DecideTimerStep(true, true, true), t_TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, true, false), t_TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, false, false), t_TimerStep::kTick);
  EXPECT_EQ(DecideTimerStep(false, false, true), t_TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, true, true), t_TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, false, false), t_TimerStep::kNothing);
}

}  // namespace
}  // namespace n_pov
