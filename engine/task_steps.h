// The steps a running task goes through once its source is probed (each audio stream, each
// pass of each video stream, the mux) and how far the current one is, so that a view can
// tell the speed of a step and the time the task still needs (see engine/time_left.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/configuration.h"
#include "engine/media_probe.h"

namespace n_pov {

enum class t_StepKind : std::uint8_t { kAudio, kVideoPass, kMux };

struct t_TaskStep {
  t_StepKind kind = t_StepKind::kMux;
  unsigned pass = 0;         // video: 1-based pass of passCount
  unsigned passCount = 0;    // video: at least 1
  std::uint64_t frames = 0;  // video: the stream's frames as the source reports them
  double seconds = 0;        // the stream's length (audio and video); 0 when unknown
};

struct t_TaskSteps {
  std::vector<t_TaskStep> planned;  // in running order; empty until the media info is accepted
  std::size_t started = 0;          // steps begun: the current one is planned[started - 1]
  std::uint8_t percent = 0;         // the media proxy's latest percentage in the current step

  const t_TaskStep* Current() const {
    return started == 0 || started > planned.size() ? nullptr : &planned[started - 1];
  }
};

// The steps the pipeline runs for these kept streams under preset `r`: the audio streams
// (when the preset encodes audio), every pass of every video stream, then the mux.
std::vector<t_TaskStep> PlanSteps(const t_MediaInfo& media, const Preset& r);

// The next planned step begins, at 0 percent.
void BeginNextStep(t_TaskSteps& steps);

}  // namespace n_pov
