// The steps a task plans from its streams, and the speed and time left measured over them
// with a clock the test moves by hand.
#include <gtest/gtest.h>

#include "engine/time_left.h"
#include "tests/support/presets.h"

namespace n_pov {
namespace {

VideoStreamInfo Video(std::uint64_t frames) {
  VideoStreamInfo v{};
  v.fpsNumerator = 25;
  v.fpsDenominator = 1;
  v.frameCount = frames;
  return v;
}

AudioStreamInfo Audio(std::uint64_t samples) {
  AudioStreamInfo a{};
  a.sampleRate = 48000;
  a.sampleCount = samples;
  return a;
}

// "A10" audio of 10 s, "V1/2:250" pass 1 of 2 over 250 frames, "M" the mux.
std::string Steps(const std::vector<t_TaskStep>& steps) {
  std::string out;
  for (const t_TaskStep& s : steps) {
    if (!out.empty()) out += " ";
    if (s.kind == t_StepKind::kAudio) out += "A" + std::to_string(static_cast<int>(s.seconds));
    if (s.kind == t_StepKind::kVideoPass) {
      out += "V" + std::to_string(s.pass) + "/" + std::to_string(s.passCount) + ":" +
             std::to_string(s.frames) + "@" + std::to_string(static_cast<int>(s.seconds));
    }
    if (s.kind == t_StepKind::kMux) out += "M";
  }
  return out;
}

TEST(TaskSteps, PlannedFromTheKeptStreamsAndThePreset) {
  struct t_Case {
    int passes;
    bool audio;
    bool mux;
    std::vector<AudioStreamInfo> audioStreams;
    std::vector<VideoStreamInfo> videoStreams;
    const char* expected;
  } cases[] = {
      {2, true, true, {Audio(480000)}, {Video(250)}, "A10 V1/2:250@10 V2/2:250@10 M"},
      // No audio options: the audio streams are not encoded. No muxer: raw streams stay.
      {1, false, false, {Audio(480000)}, {Video(250)}, "V1/1:250@10"},
      // A preset with 0 passes still runs one.
      {0, true, true, {}, {Video(50)}, "V1/1:50@2 M"},
      {2,
       true,
       false,
       {Audio(96000), Audio(48000)},
       {Video(25), Video(75)},
       "A2 A1 V1/2:25@1 V2/2:25@1 V1/2:75@3 V2/2:75@3"},
  };
  for (const t_Case& c : cases) {
    n_test::t_TestPreset preset;
    preset.passCount = static_cast<std::uint8_t>(c.passes);
    preset.audioCmd = c.audio ? L"-q 0.3" : L"";
    preset.muxerTool = c.mux ? kMuxerMp4 : kNoMuxer;
    t_MediaInfo media;
    media.audio = c.audioStreams;
    media.video = c.videoStreams;
    EXPECT_EQ(Steps(PlanSteps(media, preset)), c.expected) << c.expected;
  }
}

// One look at the task: at `now`, `started` steps begun, the current one at `percent`.
struct t_Look {
  double now;
  std::size_t started;
  int percent;
};

struct t_TimerCase {
  const char* what;
  std::vector<t_TaskStep> plan;
  std::vector<t_Look> looks;  // the last one is asked
  double fps;                 // negative: not known
  double left;
  std::vector<t_TaskTimer::t_Pace> earlier = {};  // an earlier task's paces under the same preset
};

t_TaskStep AudioStep(double seconds) {
  t_TaskStep s;
  s.kind = t_StepKind::kAudio;
  s.seconds = seconds;
  return s;
}

t_TaskStep PassStep(unsigned pass, unsigned passCount, std::uint64_t frames) {
  t_TaskStep s;
  s.kind = t_StepKind::kVideoPass;
  s.pass = pass;
  s.passCount = passCount;
  s.frames = frames;
  s.seconds = static_cast<double>(frames) / 25;
  return s;
}

TEST(TaskTimer, FramesPerSecondAndTimeLeftOverAllSteps) {
  const t_TaskStep mux;
  // 10 s of audio, two passes over 250 frames (10 s at 25 fps), the mux.
  const std::vector<t_TaskStep> twoPass = {AudioStep(10), PassStep(1, 2, 250), PassStep(2, 2, 250),
                                           mux};
  // Two video streams of 250 frames, two passes each.
  const std::vector<t_TaskStep> twoStreams = {PassStep(1, 2, 250), PassStep(2, 2, 250),
                                              PassStep(1, 2, 250), PassStep(2, 2, 250)};
  const t_TimerCase cases[] = {
      {"preparing: nothing known", twoPass, {{0, 0, 0}, {5, 0, 0}}, -1, -1},
      // Audio's pace says nothing about the video still to come.
      {"audio only", twoPass, {{0, 1, 0}, {1.5, 1, 50}}, -1, -1},
      // Pass 1 has run 5 s for half its 250 frames: 25 fps, 5 s to go, and pass 2 is timed at
      // pass 1's pace (10 s); the mux counts nothing.
      {"first pass", twoPass, {{0, 1, 0}, {2, 2, 0}, {7, 2, 50}}, 25, 15},
      {"too early to measure", twoPass, {{0, 1, 0}, {2, 2, 0}, {2.5, 2, 10}}, -1, -1},
      {"nothing reported yet", twoPass, {{0, 1, 0}, {2, 2, 0}, {9, 2, 0}}, -1, -1},
      // Pass 2 at 20 % after 4 s: 50 frames / 4 s, 16 s to go; then nothing but the mux.
      {"second pass", twoPass, {{0, 1, 0}, {2, 2, 0}, {12, 3, 0}, {16, 3, 20}}, 12.5, 16},
      {"all frames sent", twoPass, {{0, 1, 0}, {2, 2, 0}, {12, 3, 0}, {30, 3, 100}}, 250.0 / 18, 0},
      {"muxing", twoPass, {{0, 1, 0}, {2, 2, 0}, {12, 3, 0}, {30, 4, 0}, {35, 4, 0}}, -1, -1},
      // Stream 2's pass 2 is timed at stream 1's pass 2 (20 s), not at its own pass 1's pace
      // (5 s left of a 10 s pass).
      {"like pass of an earlier stream",
       twoStreams,
       {{0, 1, 0}, {10, 2, 0}, {30, 3, 0}, {35, 3, 50}},
       25,
       25},
      // An earlier task of the preset ran pass 2 at half pass 1's pace: pass 2 is timed at
      // half the pace pass 1 runs at now (20 s).
      {"first pass, taught by an earlier task",
       twoPass,
       {{0, 1, 0}, {2, 2, 0}, {7, 2, 50}},
       25,
       25,
       {{t_StepKind::kAudio, 0, 9},
        {t_StepKind::kVideoPass, 1, 2},
        {t_StepKind::kVideoPass, 2, 1}}},
      // Once a pass has run in this task, its own pace counts, whatever the earlier task said.
      // Stream 1's pass 2 at 20 % after 4 s: 16 s to go, stream 2's passes at stream 1's.
      {"second pass, taught by an earlier task",
       twoStreams,
       {{0, 1, 0}, {10, 2, 0}, {14, 2, 20}},
       12.5,
       46,
       {{t_StepKind::kVideoPass, 1, 2}, {t_StepKind::kVideoPass, 2, 0.25}}},
      // Looks that skipped a step (it began and ended between them) time nothing: pass 2 is
      // timed at the pace of the pass now running.
      {"skipped step", twoStreams, {{0, 1, 0}, {10, 3, 0}, {15, 3, 50}}, 25, 15},
      // The view follows another task, which began again from its first step.
      {"another task", twoPass, {{0, 1, 0}, {2, 2, 0}, {100, 1, 0}, {101, 1, 50}}, -1, -1},
  };
  for (const t_TimerCase& c : cases) {
    t_TaskTimer timer(c.earlier);
    t_TaskSteps steps;
    steps.planned = c.plan;
    for (const t_Look& look : c.looks) {
      steps.started = look.started;
      steps.percent = static_cast<std::uint8_t>(look.percent);
      timer.Observe(steps, look.now);
    }
    const double now = c.looks.back().now;
    EXPECT_NEAR(timer.FramesPerSecond(steps, now), c.fps, 1e-9) << c.what;
    EXPECT_NEAR(timer.SecondsLeft(steps, now), c.left, 1e-9) << c.what;
  }
}

// What a finished task teaches the next: every timed step's pace, the last one too (a task
// without a mux ends straight after its last pass); a step too short to time teaches nothing.
TEST(TaskTimer, AFinishedTaskKeepsItsPaces) {
  t_TaskSteps steps;
  steps.planned = {AudioStep(10), PassStep(1, 2, 250), PassStep(2, 2, 250)};
  t_TaskTimer timer;
  const t_Look looks[] = {{0, 1, 0}, {0.5, 2, 0}, {10.5, 3, 0}};
  for (const t_Look& look : looks) {
    steps.started = look.started;
    timer.Observe(steps, look.now);
  }
  timer.Finish(steps, 30.5);
  timer.Observe(steps, 31);  // a look after the end changes nothing
  ASSERT_EQ(timer.Paces().size(), 2u);
  EXPECT_EQ(timer.Paces()[0].pass, 1u);
  EXPECT_DOUBLE_EQ(timer.Paces()[0].mediaPerSecond, 1);
  EXPECT_EQ(timer.Paces()[1].pass, 2u);
  EXPECT_DOUBLE_EQ(timer.Paces()[1].mediaPerSecond, 0.5);
  EXPECT_LT(timer.SecondsLeft(steps, 31), 0);
}

}  // namespace
}  // namespace n_pov
