// The names of a task's results, and the check that they could be placed at all.
#include <gtest/gtest.h>

#include "engine/output_names.h"

namespace n_pov {
namespace {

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
TEST(OutputNames, t_ResultFolderCheck) {
  t_ResultFolderFacts facts;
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
    const t_ResultFolderCheck check = CheckResultFolder(c.names, facts);
    EXPECT_EQ(check.code, c.code) << testing::PrintToString(c.names.back());
    EXPECT_EQ(check.detail, c.detail);
  }
}

}  // namespace
}  // namespace n_pov
