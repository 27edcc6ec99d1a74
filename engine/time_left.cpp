/*
 * Turns the step counter read at each look into wall time per step, keeps each finished step's
 * pace, and prices each step still to come at a like step's pace; Observe must see every step
 * change, and Finish times the last.
 */
#include "engine/time_left.h"

namespace n_pov {

namespace {

// The latest pace of `kind` (and of `pass`, unless any pass will do), or nullptr.
const t_TaskTimer::t_Pace* Latest(const std::vector<t_TaskTimer::t_Pace>& paces, t_StepKind kind,
                                  unsigned pass, bool anyPass) {
  for (auto it = paces.rbegin(); it != paces.rend(); ++it) {
    // Zero paces are skipped, so a pace found here can be divided by.
    if (it->kind == kind && (anyPass || it->pass == pass) && it->mediaPerSecond > 0) return &*it;
  }
  return nullptr;
}

}  // namespace

void t_TaskTimer::EndStep(const t_TaskSteps& steps, double now) {
  if (seenStarted_ == 0 || seenStarted_ > steps.planned.size()) return;
  const t_TaskStep& done = steps.planned[seenStarted_ - 1];
  const double took = now - stepStart_;
  // A mux, a stream of unknown length or a step shorter than kMinSeconds records nothing; 60 media
  // seconds in 30 wall seconds record a pace of 2.
  if (done.kind != t_StepKind::kMux && done.seconds > 0 && took >= kMinSeconds) {
    finished_.push_back({done.kind, done.pass, done.seconds / took});
  }
}

void t_TaskTimer::Observe(const t_TaskSteps& steps, double now) {
  if (ended_ || steps.started == seenStarted_) return;
  // A counter that went backwards starts over, keeping only the earlier paces.
  if (steps.started < seenStarted_) {
    *this = t_TaskTimer(std::move(earlier_));  // the same task run again
  } else if (steps.started == seenStarted_ + 1) {
    // Steps passed over between two looks were not timed and teach nothing.
    EndStep(steps, now);
  }
  seenStarted_ = steps.started;
  stepStart_ = now;
}

void t_TaskTimer::Finish(const t_TaskSteps& steps, double now) {
  // Only a step seen starting at the last look is timed up to now.
  if (!ended_ && steps.started == seenStarted_) EndStep(steps, now);
  ended_ = true;
}

bool t_TaskTimer::CurrentPace(const t_TaskSteps& steps, double now, t_Pace& pace) const {
  const t_TaskStep* step = steps.Current();
  const double elapsed = now - stepStart_;
  if (ended_ || step == nullptr || steps.started != seenStarted_ ||
      step->kind == t_StepKind::kMux || steps.percent == 0 || elapsed < kMinSeconds) {
    return false;
  }
  // A 100-second stream at 25 percent after 10 seconds gives 2.5 media seconds per second.
  pace = {step->kind, step->pass, step->seconds * steps.percent / 100.0 / elapsed};
  return true;
}

double t_TaskTimer::FramesPerSecond(const t_TaskSteps& steps, double now) const {
  const t_TaskStep* step = steps.Current();
  t_Pace pace;
  if (step == nullptr || step->kind != t_StepKind::kVideoPass || step->frames == 0 ||
      !CurrentPace(steps, now, pace)) {
    return -1;
  }
  return static_cast<double>(step->frames) * steps.percent / 100.0 / (now - stepStart_);
}

double t_TaskTimer::SecondsLeft(const t_TaskSteps& steps, double now) const {
  t_Pace current;
  if (!CurrentPace(steps, now, current)) return -1;
  // The current step's rest scales its own time so far: 30 seconds at 20 percent leaves 120 more.
  double left = (now - stepStart_) * (100 - steps.percent) / steps.percent;

  std::vector<t_Pace> known = finished_;
  known.push_back(current);
  for (std::size_t i = steps.started; i < steps.planned.size(); ++i) {
    const t_TaskStep& next = steps.planned[i];
    if (next.kind == t_StepKind::kMux) continue;
    double pace = 0;
    if (const t_Pace* same = Latest(known, next.kind, next.pass, false)) {
      pace = same->mediaPerSecond;
    } else if (const t_Pace* other = Latest(known, next.kind, 0, true)) {
      pace = other->mediaPerSecond;
      const t_Pace* then = Latest(earlier_, next.kind, next.pass, false);
      const t_Pace* thenOther = Latest(earlier_, other->kind, other->pass, false);
      if (then != nullptr && thenOther != nullptr) {
        // Pass 2 at 1.5 against pass 1 at 3.0 in the earlier task halves a borrowed pass-1 pace.
        pace *= then->mediaPerSecond / thenOther->mediaPerSecond;
      }
    }
    // One remaining step without a pace or a length makes the whole estimate unknown.
    if (pace <= 0 || next.seconds <= 0) return -1;
    left += next.seconds / pace;
  }
  return left;
}

}  // namespace n_pov
