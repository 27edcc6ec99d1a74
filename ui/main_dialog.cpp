/*
 * Picks the timer action: a task under the cursor ticks unless paused, and otherwise a running
 * queue runs dry.
 */
#include "ui/main_dialog.h"

namespace n_pov {

t_TimerStep DecideTimerStep(bool cursorOnTask, bool paused, bool queueRunning) {
  if (cursorOnTask) return paused ? t_TimerStep::kWait : t_TimerStep::kTick;
  return queueRunning ? t_TimerStep::kRunDry : t_TimerStep::kNothing;
}

}  // namespace n_pov
