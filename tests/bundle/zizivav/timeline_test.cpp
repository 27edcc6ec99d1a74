// The proxy's timeline: the common origin of video and audio, the grid rate, and where
// samples are moved.
#include <gtest/gtest.h>

#include <cstdint>

#include "bundle/zizivav/timeline.h"

using namespace n_pov;

// The origin stays at the video start unless the audio begins at least one whole frame earlier,
// and then it moves back in whole frames only. Example: video 1 079 000, audio 1 000 000, frame 40
// 000. The gap of 79 000 holds one whole frame, so the origin is 1 039 000 and the first 39 000 µs
// of audio are cut.
TEST(ProxyTimeline, OriginFollowsTheVideoGridAndReachesBackForEarlyAudio) {
  // INT64_MIN marks an unknown start. If one side is unknown, the other side's start is the
  // origin. If both are unknown, the origin is INT64_MIN.
  constexpr std::int64_t kNone = INT64_MIN;
  constexpr std::int64_t kFrame = 40000;  // 25 fps, in microseconds
  struct {
    std::int64_t video, audio, origin;
    const char* why;
  } cases[] = {
      {1'000'000, 1'000'000, 1'000'000, "same start"},
      {1'000'000, 1'300'000, 1'000'000, "audio late: silence goes before it"},
      {1'320'000, 1'000'000, 1'000'000, "audio 8 frames early: the first picture shows 8 slots"},
      {1'021'000, 1'000'000, 1'021'000, "under a frame early: that audio is cut"},
      {1'040'000, 1'000'000, 1'000'000, "a whole frame early: one slot more"},
      {1'079'000, 1'000'000, 1'039'000, "under two frames early: one slot, the rest cut"},
      {10'001'400'000, 10'001'378'667, 10'001'400'000,
       "MPEG-TS clock, 21 ms of AAC priming ahead: cut, no picture invented for it"},
      {-7000, 0, -7000, "negative starts"},
      {kNone, 500'000, 500'000, "no video: the audio's own start"},
      {500'000, kNone, 500'000, "no audio"},
      {kNone, kNone, kNone, "nothing known"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n_proxy::TimelineOrigin(c.video, c.audio, kFrame), c.origin) << c.why;
  }
}

// The guessed rate is kept while it is at most 1.5 times the average. Above that, a common rate is
// picked from the average. Example: 60 against 39 is about 1.54 times, so the grid is 30. A {0, 0}
// rate on either side counts as missing, and the other rate is used.
TEST(ProxyTimeline, GridRateIsTheGuessUnlessItIsFarAboveTheAverage) {
  struct {
    AVRational guessed, average, grid;
    const char* why;
  } cases[] = {
      {{25, 1}, {25, 1}, {25, 1}, "constant rate"},
      {{30000, 1001}, {2997, 100}, {30000, 1001}, "constant rate, average rounded"},
      {{50, 1}, {75, 2}, {50, 1}, "a quarter of the frames left out: 1.33 times"},
      {{30, 1}, {20, 1}, {30, 1}, "exactly 1.5 times"},
      {{60, 1}, {41, 1}, {60, 1}, "under 1.5 times"},
      {{60, 1}, {39, 1}, {30, 1}, "over 1.5 times: the common rate nearest the average"},
      {{50, 1}, {475, 88}, {24000, 1001}, "a screen recorder's 5.4 fps: the lowest common rate"},
      {{120, 1}, {57, 1}, {60000, 1001}, "a phone's 120 fps bursts over 57 on average"},
      {{90000, 1}, {26, 1}, {25, 1}, "a guess from time stamp jitter"},
      {{0, 0}, {25, 1}, {25, 1}, "no guess"},
      {{25, 1}, {0, 0}, {25, 1}, "no average"},
  };
  for (const auto& c : cases) {
    const AVRational grid = n_proxy::ChooseGridRate(c.guessed, c.average);
    EXPECT_EQ(grid.num, c.grid.num) << c.why;
    EXPECT_EQ(grid.den, c.grid.den) << c.why;
  }
}

// Position and written are both counted in samples, and a difference within slack is ignored.
// Example: position 62 400 against 48 000 written, slack 96, leaves a gap of 14 400, so 14 400
// samples of silence are inserted. Position 47 000 is 1 000 behind, so 1 000 samples are cut.
TEST(ProxyTimeline, SamplesAreMovedOnlyWhenTheyStrayBeyondTheSlack) {
  struct {
    std::int64_t position, written, slack, silence, cut;
    const char* why;
  } cases[] = {
      {14400, 0, 0, 14400, 0, "a stream starting 0.3 s late"},
      {-336, 0, 0, 0, 336, "a stream starting 7 ms early"},
      {0, 0, 0, 0, 0, "on time"},
      {48048, 48000, 96, 0, 0, "a time stamp rounded to the millisecond"},
      {47952, 48000, 96, 0, 0, "rounded the other way"},
      {62400, 48000, 96, 14400, 0, "a hole of 0.3 s"},
      {47000, 48000, 96, 0, 1000, "an overlap"},
  };
  for (const auto& c : cases) {
    const n_proxy::t_SampleFit fit = n_proxy::FitSamples(c.position, c.written, c.slack);
    EXPECT_EQ(fit.silence, c.silence) << c.why;
    EXPECT_EQ(fit.cut, c.cut) << c.why;
  }
}
