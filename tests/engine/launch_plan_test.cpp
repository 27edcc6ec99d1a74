// The order of launches a task makes, and what each is given.
#include <gtest/gtest.h>

#include "engine/launch_plan.h"
#include "tests/support/presets.h"
#include "tests/support/streams.h"

namespace n_pov {
namespace {

// Streams at 25/1 reappear in the muxer arguments as ?fps=25/1.
VideoStreamInfo Stream(std::uint32_t number) {
  return n_test::t_VideoStream().Number(number).Rate(25, 1);
}

TEST(LaunchPlan, AudioThenEveryPassOfEveryStreamThenTheMuxer) {
  Preset preset = n_test::t_TestPreset()
                      .Encoder(kEncoderX264_8, 8)
                      .Passes(2)
                      .Muxer(kMuxerMp4)
                      .Audio(L" -q 0.5")
                      .Mux(L" --optimize-pd");
  t_MediaInfo kept;
  kept.video = {Stream(0), Stream(2)};
  kept.audio.resize(2);
  const std::vector<t_PlannedLaunch> plan = PlanLaunches(preset, L"/t/", kept, false, L"/dev/null");
  // The plan has one leading tool-6 launch, then tool 6 before each audio (4) and video-pass (0)
  // launch, then the muxer (5): 1 + 2×2 + 2×2×2 + 1 = 14.
  const std::size_t tools[] = {6, 6, 4, 6, 4, 6, 0, 6, 0, 6, 0, 6, 0, 5};
  ASSERT_EQ(plan.size(), std::size(tools));
  for (std::size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(plan[i].tool, tools[i]) << i;
  EXPECT_EQ(plan[2].arguments, L" -q 0.5 -if - -of \"/t/a0.aac\"");
  // Pass 1 of 2 writes to the null-device argument; only a stream's last pass, as in plan[12],
  // writes its file.
  EXPECT_NE(plan[6].arguments.find(L" --pass 1 "), std::wstring::npos);
  EXPECT_NE(plan[6].arguments.find(L" -o /dev/null -"), std::wstring::npos);
  EXPECT_NE(plan[12].arguments.find(L" -o \"/t/v2.264\" -"), std::wstring::npos);
  // Video files take their stream number (v2), while audio files take their position (a0, a1).
  EXPECT_EQ(plan[13].arguments,
            L" --optimize-pd -i \"/t/v0.264\"?fps=25/1 -i \"/t/v2.264\"?fps=25/1 -i \"/t/a0.aac\" "
            L"-i \"/t/a1.aac\" -o "
            L"\"/t/out.mp4\"");

  preset.audioCmd.clear();
  preset.passCount = 0;  // still one pass
  preset.muxerTool = kNoMuxer;
  kept.video = {Stream(0)};
  // With no audio command, zero passes run as one and no muxer, three launches remain, and the
  // true argument adds --log-level debug.
  const std::vector<t_PlannedLaunch> raw = PlanLaunches(preset, L"/t/", kept, true, L"/dev/null");
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw[2].tool, 0u);
  EXPECT_NE(raw[2].arguments.find(L" --log-level debug -o \"/t/v0.264\" -"), std::wstring::npos);
}

}  // namespace
}  // namespace n_pov
