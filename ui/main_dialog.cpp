#include "ui/main_dialog.h"

namespace n_pov {

TimerStep DecideTimerStep(bool cursorOnTask, bool paused, bool queueRunning) {
  if (cursorOnTask) return paused ? TimerStep::kWait : TimerStep::kTick;
  return queueRunning ? TimerStep::kRunDry : TimerStep::kNothing;
}

}  // namespace n_pov
