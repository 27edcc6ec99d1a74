// The pipeline's arithmetic and naming: progress sums, output names, error texts, and the
// order of launches a task makes.
#include <gtest/gtest.h>

#include "engine/display_texts.h"
#include "engine/error_code.h"
#include "engine/launch_plan.h"
#include "engine/output_names.h"
#include "engine/progress.h"
#include "engine/task.h"
#include "tests/support/presets.h"
#include "tests/support/streams.h"
#include "tools/tool_archive.h"

namespace n_pov {
namespace {

TEST(Progress, AudioThenVideoSums) {
  // One audio stream: 1 + 8p/100.
  EXPECT_EQ(AudioProgress(1, 1, 0), 1);
  EXPECT_EQ(AudioProgress(1, 1, 50), 5);
  EXPECT_EQ(AudioProgress(1, 1, 100), 9);
  // Two: the second starts at 1 + 8/2.
  EXPECT_EQ(AudioProgress(2, 2, 0), 5);
  EXPECT_EQ(AudioProgress(2, 2, 100), 9);
  EXPECT_EQ(AudioProgress(2, 3, 99), 5);  // 1 + 8/3 + 792/300, each term divided on its own

  // One video stream, two passes: 9 + 45(n-1) + 90p/200.
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 2, 0), 9);
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 2, 100), 54);
  EXPECT_EQ(VideoPassProgress(1, 2, 1, 2, 50), 9 + 45 + 22);
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 1, 2), 54);
  EXPECT_EQ(VideoPassDoneProgress(1, 2, 1, 2), 99);
  // Three passes of one stream: 9 + n*90/3.
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 1, 3), 39);
  EXPECT_EQ(VideoPassDoneProgress(1, 2, 1, 3), 69);
  // Two streams, one pass: the second stream starts at 9 + 45.
  EXPECT_EQ(VideoPassProgress(2, 1, 2, 1, 0), 54);
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 2, 1), 54);
  // A preset with no passes still runs one and must not divide by zero.
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 0, 100), 99);
  // The sum is a byte: a stream count beyond the table's intent wraps rather than grows.
  EXPECT_EQ(VideoPassDoneProgress(200, 1, 1, 1), static_cast<std::uint8_t>(9 + 199 * 90 + 90));
}

TEST(OutputNames, Mp4OrOneNamePerRawStream) {
  Preset mp4;
  mp4.muxerTool = kMuxerMp4;
  mp4.encoderTool = kEncoderX264_8;
  EXPECT_EQ(MakeOutputNames(L"/v/clip_n", mp4, 2, 2), std::vector<std::wstring>{L"/v/clip_n.mp4"});

  Preset raw;
  raw.muxerTool = kNoMuxer;
  raw.encoderTool = kEncoderX265_10;
  raw.audioCmd = L" -q 0.5";
  EXPECT_EQ(MakeOutputNames(L"/v/clip_raw", raw, 1, 1),
            (std::vector<std::wstring>{L"/v/clip_raw.0.hevc", L"/v/clip_raw.0.aac"}));
  raw.encoderTool = kEncoderX264_10;
  EXPECT_EQ(
      MakeOutputNames(L"/v/c", raw, 2, 2),
      (std::vector<std::wstring>{L"/v/c.0.264", L"/v/c.1.264", L"/v/c.0.aac", L"/v/c.1.aac"}));
  raw.audioCmd.clear();  // no audio command: no audio results even with audio streams
  EXPECT_EQ(MakeOutputNames(L"/v/c", raw, 1, 2), std::vector<std::wstring>{L"/v/c.0.264"});

  VideoStreamInfo s{};
  s.streamNumber = 7;
  EXPECT_EQ(VideoFileName(L"/t/", s, kEncoderX264_8), L"/t/v7.264");
  EXPECT_EQ(VideoFileName(L"/t/", s, kEncoderX265_8), L"/t/v7.hevc");
  EXPECT_EQ(AudioFileName(L"/t/", 1), L"/t/a1.aac");
}

// Results that could never be placed are refused by the names the file system would get:
// a folder the program may not write to first, then any name over the limit, counted in the
// system's units (UTF-8 bytes here, so "é" counts twice).
TEST(OutputNames, ResultFolderCheck) {
  ResultFolderFacts facts;
  facts.maxNameLength = 10;
  facts.nameTooLongError = 36;
  facts.nameLength = [](const std::wstring& name) {
    std::size_t bytes = 0;
    for (wchar_t c : name) bytes += c < 0x80 ? 1 : 2;
    return bytes;
  };
  const struct {
    std::uint32_t writeError;
    std::vector<std::wstring> names;
    ErrorCode code;
    std::uint32_t detail;
  } cases[] = {
      {0, {L"c_p.mp4", L"0123456789"}, kErrorUnknown, 0},              // exactly at the limit
      {0, {L"c_p.mp4", L"0123456789a"}, kErrorOutputNameTooLong, 36},  // the log, one over
      {0, {L"\u00e9\u00e9\u00e9\u00e9\u00e9x"}, kErrorOutputNameTooLong, 36},
      {30, {L"c_p.mp4"}, kErrorOutputFolder, 30},        // read-only file system
      {13, {L"0123456789abc"}, kErrorOutputFolder, 13},  // the folder comes first
  };
  for (const auto& c : cases) {
    facts.writeError = c.writeError;
    const ResultFolderCheck check = CheckResultFolder(c.names, facts);
    EXPECT_EQ(check.code, c.code) << testing::PrintToString(c.names.back());
    EXPECT_EQ(check.detail, c.detail);
  }
}

TEST(ErrorCodes, MessagesAndStatusText) {
  EXPECT_STREQ(ErrorMessage(kErrorUnknown), L"unknown error");
  EXPECT_STREQ(ErrorMessage(kErrorNoVideo), L"source file contains no suitable video streams");
  EXPECT_STREQ(ErrorMessage(kErrorLaunchProxy), L"failed to launch ZIZivav");
  EXPECT_STREQ(ErrorMessage(kErrorProxyVideo), L"ZIZivav failed to transfer video stream");
  EXPECT_STREQ(ErrorMessage(kErrorSourceNotRegular), L"source file is not a regular file");
  EXPECT_STREQ(ErrorMessage(kErrorPlaceResult),
               L"failed to place the results, older results are kept");
  EXPECT_STREQ(ErrorMessage(kErrorResultReplacesSource),
               L"the result would replace a source of the queue");
  EXPECT_STREQ(ErrorMessage(static_cast<ErrorCode>(kErrorCodeCount)), L"unknown");
  EXPECT_STREQ(ErrorMessage(static_cast<ErrorCode>(0xFFFFFFFFu)), L"unknown");
  EXPECT_EQ(FailureStatusText(kErrorSourceMissing, 0), L"source file does not exist");
  EXPECT_EQ(FailureStatusText(kErrorHardLink, 2), L"failed to create a hard link ( 2 )");
  EXPECT_EQ(FailureStatusText(kErrorX264, 4294967295u), L"x264 returned an error ( 4294967295 )");
}

TEST(DisplayTexts, EnglishStageAndStateNames) {
  const DisplayTexts& texts = EnglishDisplayTexts();
  EXPECT_STREQ(texts.preparing, L"Preparing");
  EXPECT_STREQ(texts.muxing, L"Muxing video and audio");
  EXPECT_STREQ(StateName(texts, kError), L"error");
  EXPECT_STREQ(StateName(texts, 9), L"");
}

VideoStreamInfo Stream(std::uint32_t number) {
  return n_test::VideoStream().Number(number).Rate(25, 1);
}

TEST(LaunchPlan, AudioThenEveryPassOfEveryStreamThenTheMuxer) {
  Preset preset = n_test::TestPreset()
                      .Encoder(kEncoderX264_8, 8)
                      .Passes(2)
                      .Muxer(kMuxerMp4)
                      .Audio(L" -q 0.5")
                      .Mux(L" --optimize-pd");
  MediaInfo kept;
  kept.video = {Stream(0), Stream(2)};
  kept.audio.resize(2);
  const std::vector<PlannedLaunch> plan = PlanLaunches(preset, L"/t/", kept, false, L"/dev/null");
  const std::size_t tools[] = {6, 6, 4, 6, 4, 6, 0, 6, 0, 6, 0, 6, 0, 5};
  ASSERT_EQ(plan.size(), std::size(tools));
  for (std::size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(plan[i].tool, tools[i]) << i;
  EXPECT_EQ(plan[2].arguments, L" -q 0.5 -if - -of \"/t/a0.aac\"");
  EXPECT_NE(plan[6].arguments.find(L" --pass 1 "), std::wstring::npos);
  EXPECT_NE(plan[6].arguments.find(L" -o /dev/null -"), std::wstring::npos);
  EXPECT_NE(plan[12].arguments.find(L" -o \"/t/v2.264\" -"), std::wstring::npos);
  EXPECT_EQ(plan[13].arguments,
            L" --optimize-pd -i \"/t/v0.264\"?fps=25/1 -i \"/t/v2.264\"?fps=25/1 -i \"/t/a0.aac\" "
            L"-i \"/t/a1.aac\" -o "
            L"\"/t/out.mp4\"");

  preset.audioCmd.clear();
  preset.passCount = 0;  // still one pass
  preset.muxerTool = kNoMuxer;
  kept.video = {Stream(0)};
  const std::vector<PlannedLaunch> raw = PlanLaunches(preset, L"/t/", kept, true, L"/dev/null");
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw[2].tool, 0u);
  EXPECT_NE(raw[2].arguments.find(L" --log-level debug -o \"/t/v0.264\" -"), std::wstring::npos);
}

}  // namespace
}  // namespace n_pov
