// The main window's own decisions: what each timer tick does with the queue.
#pragma once

namespace n_pov {

enum class t_TimerStep {
  kNothing,  // idle, and nothing was running
  kWait,     // a task waits but Pause is in force
  kTick,     // run one stage step (first of a run when the queue was not running)
  kRunDry,   // the run has ended: re-enable controls, after-queue action
};
t_TimerStep DecideTimerStep(bool cursorOnTask, bool paused, bool queueRunning);

}  // namespace n_pov
