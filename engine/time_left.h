// How fast a running task goes and how long it still needs, from the steps it reports
// (engine/task_steps.h) and the times they were seen at. The caller passes its clock's
// reading (seconds from any fixed origin), so the arithmetic is tested without waiting.
//
// Weighing: a step's work is its stream's length in seconds of media. The current step's
// rest follows from its own pace (its time so far over its percentage). A step still to come
// is timed at the latest pace this task measured for a like step: the same pass number of a
// video stream, audio at audio's. A pass number not run yet is timed at the latest video
// pace, scaled by how the two passes' paces compared in an earlier task of the same preset
// when there was one (a first pass often runs with faster settings than the last), else
// taken as it is. The mux only copies the streams once and counts as nothing. Until a like
// step has run for a while (audio says nothing about video), and during the mux, the time
// left is unknown: no guess is better than a wild one.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/task_steps.h"

namespace n_pov {

class t_TaskTimer {
 public:
  // A step is measured only after it ran this long and reported some progress.
  static constexpr double kMinSeconds = 1.0;

  struct t_Pace {
    t_StepKind kind;
    unsigned pass;
    double mediaPerSecond;  // seconds of media done per second of wall time
  };

  t_TaskTimer() = default;
  // `earlier`: the paces an earlier task of the same preset measured (see Paces).
  explicit t_TaskTimer(std::vector<t_Pace> earlier) : earlier_(std::move(earlier)) {}

  // Called whenever the task is looked at; notes when each step began.
  void Observe(const t_TaskSteps& steps, double now);
  // The task has ended at `now`: its last step is timed too.
  void Finish(const t_TaskSteps& steps, double now);
  // Frames per second of the current video pass so far; negative when not known yet.
  double FramesPerSecond(const t_TaskSteps& steps, double now) const;
  // Seconds the whole task still needs; negative when not known.
  double SecondsLeft(const t_TaskSteps& steps, double now) const;
  // The paces of the steps that ended, in order.
  const std::vector<t_Pace>& Paces() const { return finished_; }

 private:
  bool CurrentPace(const t_TaskSteps& steps, double now, t_Pace& pace) const;
  void EndStep(const t_TaskSteps& steps, double now);

  std::size_t seenStarted_ = 0;
  double stepStart_ = 0;
  bool ended_ = false;
  std::vector<t_Pace> finished_;
  std::vector<t_Pace> earlier_;
};

}  // namespace n_pov
