#include "engine/time_left.h"

namespace n_pov {

void TaskTimer::Observe(const TaskSteps& steps, double now) {
  if (steps.started == seenStarted_) return;
  if (steps.started < seenStarted_) {
    *this = TaskTimer();  // another task, or the same one run again
  } else if (steps.started == seenStarted_ + 1 && seenStarted_ > 0 &&
             seenStarted_ <= steps.planned.size()) {
    // Steps passed over between two looks were not timed and teach nothing.
    const TaskStep& done = steps.planned[seenStarted_ - 1];
    const double took = now - stepStart_;
    if (done.kind != StepKind::kMux && done.seconds > 0 && took >= kMinSeconds) {
      finished_.push_back({done.kind, done.pass, done.seconds / took});
    }
  }
  seenStarted_ = steps.started;
  stepStart_ = now;
}

bool TaskTimer::CurrentPace(const TaskSteps& steps, double now, Pace& pace) const {
  const TaskStep* step = steps.Current();
  const double elapsed = now - stepStart_;
  if (step == nullptr || steps.started != seenStarted_ || step->kind == StepKind::kMux ||
      steps.percent == 0 || elapsed < kMinSeconds) {
    return false;
  }
  pace = {step->kind, step->pass, step->seconds * steps.percent / 100.0 / elapsed};
  return true;
}

double TaskTimer::FramesPerSecond(const TaskSteps& steps, double now) const {
  const TaskStep* step = steps.Current();
  Pace pace;
  if (step == nullptr || step->kind != StepKind::kVideoPass || step->frames == 0 ||
      !CurrentPace(steps, now, pace)) {
    return -1;
  }
  return static_cast<double>(step->frames) * steps.percent / 100.0 / (now - stepStart_);
}

double TaskTimer::SecondsLeft(const TaskSteps& steps, double now) const {
  const TaskStep* step = steps.Current();
  Pace current;
  if (step == nullptr || !CurrentPace(steps, now, current)) return -1;
  const double elapsed = now - stepStart_;
  double left = elapsed * (100 - steps.percent) / steps.percent;

  std::vector<Pace> known = finished_;
  known.push_back(current);
  const auto latest = [&known](StepKind kind, unsigned pass, bool anyPass) -> const Pace* {
    for (auto it = known.rbegin(); it != known.rend(); ++it) {
      if (it->kind == kind && (anyPass || it->pass == pass) && it->mediaPerSecond > 0) return &*it;
    }
    return nullptr;
  };
  for (std::size_t i = steps.started; i < steps.planned.size(); ++i) {
    const TaskStep& next = steps.planned[i];
    if (next.kind == StepKind::kMux) continue;
    const Pace* pace = latest(next.kind, next.pass, false);
    if (pace == nullptr) pace = latest(next.kind, next.pass, true);
    if (pace == nullptr || next.seconds <= 0) return -1;
    left += next.seconds / pace->mediaPerSecond;
  }
  return left;
}

}  // namespace n_pov
