#include "engine/task_steps.h"

namespace n_pov {

std::vector<TaskStep> PlanSteps(const MediaInfo& media, const Preset& r) {
  std::vector<TaskStep> steps;
  if (!r.audioCmd.empty()) {
    for (const AudioStreamInfo& a : media.audio) {
      TaskStep step;
      step.kind = StepKind::kAudio;
      if (a.sampleRate != 0) step.seconds = static_cast<double>(a.sampleCount) / a.sampleRate;
      steps.push_back(step);
    }
  }
  // A preset asking for 0 passes still runs one.
  const unsigned passCount = r.passCount == 0 ? 1 : r.passCount;
  for (const VideoStreamInfo& v : media.video) {
    for (unsigned pass = 1; pass <= passCount; ++pass) {
      TaskStep step;
      step.kind = StepKind::kVideoPass;
      step.pass = pass;
      step.passCount = passCount;
      step.frames = v.frameCount;
      if (v.fpsNumerator != 0) {
        step.seconds = static_cast<double>(v.frameCount) * v.fpsDenominator / v.fpsNumerator;
      }
      steps.push_back(step);
    }
  }
  if (r.muxerTool != kNoMuxer) steps.push_back(TaskStep());
  return steps;
}

void BeginNextStep(TaskSteps& steps) {
  ++steps.started;
  steps.percent = 0;
}

}  // namespace n_pov
