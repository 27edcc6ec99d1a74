/*
 * Lays out a task's steps in running order (audio streams first, then each pass of each video
 * stream, then a default-constructed step, which is the mux) and moves the step counter on.
 */
#include "engine/task_steps.h"

namespace n_pov {

std::vector<t_TaskStep> PlanSteps(const t_MediaInfo& media, const Preset& r) {
  std::vector<t_TaskStep> steps;
  if (!r.audioCmd.empty()) {
    for (const AudioStreamInfo& a : media.audio) {
      t_TaskStep step;
      step.kind = t_StepKind::kAudio;
      if (a.sampleRate != 0) step.seconds = static_cast<double>(a.sampleCount) / a.sampleRate;
      steps.push_back(step);
    }
  }
  // A preset asking for 0 passes still runs one.
  const unsigned passCount = r.passCount == 0 ? 1 : r.passCount;
  for (const VideoStreamInfo& v : media.video) {
    for (unsigned pass = 1; pass <= passCount; ++pass) {
      t_TaskStep step;
      step.kind = t_StepKind::kVideoPass;
      step.pass = pass;
      step.passCount = passCount;
      step.frames = v.frameCount;
      if (v.fpsNumerator != 0) {
        // Frames times the frame duration: 2400 frames at 24000/1001 fps take 100.1 seconds, and a
        // zero numerator leaves the length unknown.
        step.seconds = static_cast<double>(v.frameCount) * v.fpsDenominator / v.fpsNumerator;
      }
      steps.push_back(step);
    }
  }
  if (r.muxerTool != kNoMuxer) steps.push_back(t_TaskStep());
  return steps;
}

void BeginNextStep(t_TaskSteps& steps) {
  ++steps.started;
  steps.percent = 0;
}

}  // namespace n_pov
