// The tools' argument strings, byte for byte, and the quoting that keeps a path one argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "system/command_line_split.h"
#include "engine/command_lines.h"
#include "system/text.h"
#include "tests/support/presets.h"
#include "tests/support/streams.h"

namespace n_pov {
namespace {

// Every video test starts from this preset, a kEncoderX264_8 preset whose command text and pass
// count vary. Tests that need x265 change encoderTool and bitDepth afterwards.
Preset X264Preset(const wchar_t* videoCmd, std::uint8_t passCount) {
  return n_test::t_TestPreset(L"t").Encoder(kEncoderX264_8, 8).Video(videoCmd).Passes(passCount);
}

// Of a stream, only its rate reaches the command lines.
VideoStreamInfo Stream(std::uint32_t number, std::uint32_t num, std::uint32_t den) {
  // The rate is written unreduced, as --fps num/den: 30000/1001 stays as it is and 25/1 is not
  // shortened to 25. The stream number shows on no line.
  return n_test::t_VideoStream().Number(number).Rate(num, den);
}

// With an 8-bit x264 preset these settings give "--input-res 1920x1080 --input-depth 8
// --input-range tv --input-csp i420".
VideoSettings Settings1080() {
  VideoSettings d;
  d.outputWidth = 1920;
  d.outputHeight = 1080;
  d.colorSpace = kColourYCbCr;
  d.subsampling = kSubsampling420;
  d.standard = kStandardBt709;
  d.inputRange = kRangeTv;
  d.outputRange = kRangeTv;
  d.resizeMethod = t_ResizeMethod::kSpline;
  return d;
}

// The blank inside the folder name means every path built from it must reach the tool quoted, and
// the expected lines check those quotes.
const std::wstring kTemp = L"E:\\TEMP Kivo Encoder\\";

// The stats and stream files both sit in kTemp. "NUL" is the output used by a run that writes no
// stream. The flag picks "--log-level debug" (true) or "--log-level none" (false).
t_VideoPass Pass(std::uint8_t n, bool logging) {
  return {n, logging, kTemp + L"srs.stats", kTemp + L"v0.264", L"NUL"};
}

// The order of pieces is: the preset's text, --pass, --sar, --fps, the input's description,
// --stats, the log level, --quiet, -o, and a final "-" as the input. The first of two passes sends
// its output to NUL and the second writes v0.264.
TEST(VideoCommandLine, TwoPassExampleByteForByte) {
  const Preset preset = X264Preset(L" --preset slow", 2);
  const std::wstring first =
      VideoCommandLine(preset, Settings1080(), Stream(0, 30000, 1001), Pass(1, false));
  EXPECT_EQ(first,
            L" --preset slow --pass 1 --sar 1:1 --fps 30000/1001 --input-res 1920x1080 "
            L"--input-depth 8 --input-range tv"
            L" --input-csp i420 --stats \"E:\\TEMP Kivo Encoder\\srs.stats\" --log-level none "
            L"--quiet -o NUL -");
  const std::wstring second =
      VideoCommandLine(preset, Settings1080(), Stream(0, 30000, 1001), Pass(2, false));
  EXPECT_EQ(
      second,
      L" --preset slow --pass 2 --sar 1:1 --fps 30000/1001 --input-res 1920x1080 --input-depth 8 "
      L"--input-range tv"
      L" --input-csp i420 --stats \"E:\\TEMP Kivo Encoder\\srs.stats\" --log-level none --quiet"
      L" -o \"E:\\TEMP Kivo Encoder\\v0.264\" -");
}

// For runs 1, 2 and 3 the tool is told pass 1, 3 and 2 in turn. Only run 1 writes to NUL.
TEST(VideoCommandLine, ThreePassesRunOneThreeTwoAndTheMiddleOneWritesTheStream) {
  const Preset preset = X264Preset(L" --preset slow", 3);
  const wchar_t* expected[] = {L" --pass 1 ", L" --pass 3 ", L" --pass 2 "};
  for (std::uint8_t n = 1; n <= 3; ++n) {
    const std::wstring line =
        VideoCommandLine(preset, Settings1080(), Stream(0, 25, 1), Pass(n, false));
    EXPECT_NE(line.find(expected[n - 1]), std::wstring::npos) << n;
    EXPECT_EQ(line.find(L" -o NUL") != std::wstring::npos, n == 1) << n;
  }
}

// A single pass has no --pass and no --stats. With logging on, the line has no --quiet either. The
// bitrate, 3808, goes right after the preset's empty text and before --sar.
TEST(VideoCommandLine, OnePassHasNoPassNoStatsAndWritesTheStream) {
  Preset preset = X264Preset(L"", 1);
  VideoSettings d = Settings1080();
  d.bitrate = 3808;
  const std::wstring line = VideoCommandLine(preset, d, Stream(3, 24, 1), Pass(1, true));
  // An empty command text: the line starts with the first piece and still with a blank.
  EXPECT_EQ(line,
            L" --bitrate 3808 --sar 1:1 --fps 24/1 --input-res 1920x1080 --input-depth 8 "
            L"--input-range tv --input-csp i420"
            L" --log-level debug -o \"E:\\TEMP Kivo Encoder\\v0.264\" -");
}

// colorSpace 0 gives rgb whatever the subsampling. colorSpace 1 gives i444, i422 or i420 for
// subsampling 0, 1 or 2. The depth follows the preset's bitDepth. For x265 a pc range still adds
// no --input-range.
TEST(VideoCommandLine, X265HasNoInputRangeNorQuietAndFollowsDepthAndColourFormat) {
  struct t_Case {
    std::uint8_t colorSpace, subsampling, bitDepth;
    const wchar_t* csp;
    const wchar_t* depth;
  };
  const t_Case cases[] = {{0, 0, 8, L"rgb", L"8"},
                          {1, 0, 10, L"i444", L"10"},
                          {1, 1, 8, L"i422", L"8"},
                          {1, 2, 10, L"i420", L"10"},
                          {1, 7, 8, L"i444", L"8"}};
  for (const t_Case& c : cases) {
    Preset preset = X264Preset(L" --crf 20", 1);
    preset.encoderTool = c.bitDepth == 10 ? kEncoderX265_10 : kEncoderX265_8;
    preset.bitDepth = c.bitDepth;
    preset.outputRange = kRangePc;
    VideoSettings d = Settings1080();
    d.colorSpace = static_cast<t_ColourSpace>(c.colorSpace);
    d.subsampling = static_cast<t_Subsampling>(c.subsampling);  // 7: no code, taken as 4:4:4
    const std::wstring line = VideoCommandLine(preset, d, Stream(0, 25, 1), Pass(1, false));
    EXPECT_EQ(line,
              std::wstring(L" --crf 20 --sar 1:1 --fps 25/1 --input-res 1920x1080 --input-depth ") +
                  c.depth + L" --input-csp " + c.csp +
                  L" --log-level none -o \"E:\\TEMP Kivo Encoder\\v0.264\" -");
  }
  // For x264 the range written follows the preset's outputRange, pc here, even though the settings
  // still say tv.
  Preset pc = X264Preset(L" --crf 20", 1);
  pc.outputRange = kRangePc;
  EXPECT_NE(VideoCommandLine(pc, Settings1080(), Stream(0, 25, 1), Pass(1, false))
                .find(L" --input-range pc "),
            std::wstring::npos);
}

// The encoder is told the pixel shape of the picture as the proxy delivers it: upright.
TEST(VideoCommandLine, SarIsThePixelShapeOfTheUprightPicture) {
  // An unstated 0:0 aspect becomes 1:1. A quarter turn (90 or 270) swaps the ratio, so 64:45
  // becomes 45:64 and 4:3 becomes 3:4. A half turn keeps it.
  const struct {
    std::uint32_t sarNum, sarDen;
    std::uint16_t rotation;
    const wchar_t* piece;
  } cases[] = {{0, 0, 0, L" --sar 1:1 "},      {0, 0, 90, L" --sar 1:1 "},
               {64, 45, 0, L" --sar 64:45 "},  {64, 45, 180, L" --sar 64:45 "},
               {64, 45, 90, L" --sar 45:64 "}, {4, 3, 270, L" --sar 3:4 "}};
  for (const auto& c : cases) {
    const VideoStreamInfo stream =
        n_test::t_VideoStream().Rate(25, 1).Aspect(c.sarNum, c.sarDen).Turned(c.rotation);
    const std::wstring line =
        VideoCommandLine(X264Preset(L"", 1), Settings1080(), stream, Pass(1, false));
    EXPECT_NE(line.find(std::wstring(c.piece) + L"--fps 25/1 "), std::wstring::npos)
        << n_system::ToUtf8(line);
  }
}

// Fields reach x264 whole only at the source's own height and upright; x265 gets frames.
TEST(VideoCommandLine, InterlacedSourcesKeepTheirFieldsWhereTheEncoderCan) {
  // Each case checks the flag that follows --sar and also the note. The note starts with the
  // stream number given last ("#2"), ends with CRLF, and is empty for a progressive source.
  const Preset x264 = X264Preset(L"", 1);
  const Preset x265 = n_test::t_TestPreset(L"t").Encoder(kEncoderX265_8, 8).Video(L"").Passes(1);
  const struct {
    const Preset* preset;
    t_FieldOrder order;
    std::uint32_t height;  // the source's; the output is 1080 high
    std::uint16_t turn;
    const wchar_t* piece;  // after --sar 1:1
    const char* note;
  } cases[] = {
      {&x264, kTopFieldFirst, 1080, 0, L" --tff --fps", "top field first: fields kept"},
      {&x264, kBottomFieldFirst, 1080, 0, L" --bff --fps", "bottom field first: fields kept"},
      {&x264, kTopFieldFirst, 1440, 0, L" --fps",
       "top field first: encoded as whole frames (the picture is resized or turned)"},
      {&x264, kTopFieldFirst, 1080, 180, L" --fps",
       "encoded as whole frames (the picture is resized or turned)"},
      {&x265, kBottomFieldFirst, 1080, 0, L" --fps",
       "encoded as whole frames (x265 keeps fields only as separate pictures)"},
      {&x264, kProgressive, 1080, 0, L" --fps", nullptr},
  };
  for (const auto& c : cases) {
    VideoStreamInfo stream =
        n_test::t_VideoStream().Size(1920, c.height).Fields(c.order).Turned(c.turn);
    const std::string line =
        n_system::ToUtf8(VideoCommandLine(*c.preset, Settings1080(), stream, Pass(1, false)));
    EXPECT_NE(line.find(" --sar 1:1" + n_system::ToUtf8(c.piece) + " "), std::string::npos) << line;
    const std::string note = n_system::ToUtf8(InterlaceNote(*c.preset, Settings1080(), stream, 2));
    if (c.note == nullptr) {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_EQ(note.rfind("video stream #2 is interlaced, ", 0), 0u) << note;
      EXPECT_NE(note.find(std::string(c.note) + "\r\n"), std::string::npos) << note;
    }
  }
}

// The source's stated colour reaches the encoder in each encoder's own words; a source
// that states nothing adds nothing.
TEST(VideoCommandLine, TheSourcesColourDescriptionReachesTheEncoder) {
  // x265 writes the mastering data as --master-display and light levels as --max-cll. x264 uses
  // --mastering-display and --cll. The eight primaries print in array order as G, B, R, WP pairs,
  // followed by L(max,min).
  const Preset x264 = X264Preset(L"", 1);
  const Preset x265 = n_test::t_TestPreset(L"t").Encoder(kEncoderX265_10, 10).Video(L"").Passes(1);
  VideoStreamInfo hdr10 = n_test::t_VideoStream();
  hdr10.colourPrimaries = 9;
  hdr10.colourTransfer = kTransferPq;
  hdr10.colourMatrix = kMatrixBt2020Ncl;
  hdr10.hdrFlags = kHasMasteringDisplay | kHasLightLevel;
  const std::uint16_t primaries[8] = {13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450};
  std::copy(std::begin(primaries), std::end(primaries), hdr10.masteringPrimaries);
  hdr10.masteringMaxLuminance = 10000000;
  hdr10.masteringMinLuminance = 50;
  hdr10.maxContentLight = 1000;
  hdr10.maxFrameAverageLight = 400;
  VideoStreamInfo bt709 = n_test::t_VideoStream();
  bt709.colourPrimaries = bt709.colourTransfer = bt709.colourMatrix = 1;
  VideoStreamInfo unstated = n_test::t_VideoStream();
  unstated.colourPrimaries = unstated.colourTransfer = unstated.colourMatrix = kColourNotStated;
  // An RGB output drops --colormatrix but keeps the primaries and the transfer.
  VideoSettings rgb = Settings1080();
  rgb.colorSpace = kColourRgb;
  const struct {
    const Preset* preset;
    const VideoStreamInfo* stream;
    VideoSettings settings;
    const char* pieces;
  } cases[] = {
      {&x265, &hdr10, Settings1080(),
       " --colorprim bt2020 --transfer smpte2084 --colormatrix bt2020nc --master-display "
       "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50) --max-cll 1000,400"},
      {&x264, &hdr10, Settings1080(),
       " --colorprim bt2020 --transfer smpte2084 --colormatrix bt2020nc --mastering-display "
       "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50) --cll 1000,400"},
      {&x264, &bt709, Settings1080(), " --colorprim bt709 --transfer bt709 --colormatrix bt709"},
      {&x264, &bt709, rgb, " --colorprim bt709 --transfer bt709"},  // RGB output has no matrix
      {&x264, &unstated, Settings1080(), ""},
  };
  // Each expected piece must sit exactly between "--sar 1:1" and " --fps ", so an unstated source
  // leaves those two adjacent.
  for (const auto& c : cases) {
    const std::string line =
        n_system::ToUtf8(VideoCommandLine(*c.preset, c.settings, *c.stream, Pass(1, false)));
    EXPECT_NE(line.find(" --sar 1:1" + std::string(c.pieces) + " --fps "), std::string::npos)
        << line;
  }
  // The note names the stream number passed in. An 8-bit x264 preset adds that the result is not
  // tone mapped, and a BT.709 source gives no note.
  EXPECT_EQ(n_system::ToUtf8(HdrNote(x265, hdr10, 1)),
            "video stream #1 is HDR (PQ): the result is HDR too, with the source's colour "
            "description\r\n");
  EXPECT_EQ(n_system::ToUtf8(HdrNote(x264, hdr10, 0)),
            "video stream #0 is HDR (PQ): the result is HDR too, with the source's colour "
            "description, in 8 bits (not tone mapped)\r\n");
  EXPECT_EQ(n_system::ToUtf8(HdrNote(x264, bt709, 0)), "");
}

// An audio stream whose language field holds `language`'s first bytes (at most four).
AudioStreamInfo Track(const char* language, std::uint8_t flags = 0) {
  // The field is zeroed first, so "de" leaves trailing zeros, while "engl" fills all four bytes
  // with no zero after them.
  AudioStreamInfo a = n_test::t_AudioStream();
  std::memset(a.language, 0, sizeof a.language);
  std::memcpy(a.language, language, std::min<std::size_t>(std::strlen(language), 4));
  a.flags = flags;
  return a;
}

// Videos come first, each with ?fps= from its stream. Then the audio follows: ?lang= for a code,
// &default=1 after it, or ?default=1 when no code is present. The preset's mux text leads the
// line.
TEST(MuxCommandLine, EachVideoWithItsRateThenTheAudioWithItsLanguage) {
  Preset preset = X264Preset(L" --crf 20", 1);
  preset.muxCmd = L" --optimize-pd";
  const std::wstring line = MuxCommandLine(
      preset, {L"/t/v0.264", L"/t/v2.264"}, {Stream(0, 30000, 1001), Stream(2, 25, 1)},
      {L"/t/a0.aac", L"/t/a1.aac", L"/t/a2.aac", L"/t/a3.aac"},
      {Track(""), Track("eng"), Track("deu", kAudioDefaultTrack), Track("", kAudioDefaultTrack)},
      L"/t/out.mp4");
  EXPECT_EQ(line,
            L" --optimize-pd -i \"/t/v0.264\"?fps=30000/1001 -i \"/t/v2.264\"?fps=25/1 -i "
            L"\"/t/a0.aac\" -i \"/t/a1.aac\"?lang=eng -i \"/t/a2.aac\"?lang=deu&default=1 -i "
            L"\"/t/a3.aac\"?default=1 -o \"/t/out.mp4\"");
  // With no mux text the line begins directly with " -i".
  preset.muxCmd.clear();
  EXPECT_EQ(MuxCommandLine(preset, {L"/t/v0.264"}, {Stream(0, 24, 1)}, {}, {}, L"/t/out.mp4"),
            L" -i \"/t/v0.264\"?fps=24/1 -o \"/t/out.mp4\"");
}

// The code comes from the proxy's reply: anything but three plain letters stays off the line.
TEST(MuxCommandLine, OnlyPlainLanguageCodesReachTheLine) {
  Preset preset = X264Preset(L" --crf 20", 1);
  // Each rejected code tests one rule: a quote, a blank, two letters, a control byte, a non-ASCII
  // byte, and four letters.
  for (const char* bad : {"EN\"", "e g", "de", "d\x01u", "\xe9ng", "engl"}) {
    EXPECT_EQ(MuxCommandLine(preset, {L"/t/v0.264"}, {Stream(0, 24, 1)}, {L"/t/a0.aac"},
                             {Track(bad)}, L"/t/out.mp4"),
              L" -i \"/t/v0.264\"?fps=24/1 -i \"/t/a0.aac\" -o \"/t/out.mp4\"")
        << bad;
  }
}

// The preset's audio text comes first. Then "-if -" names standard input and the output path
// follows -of, quoted.
TEST(AudioCommandLine, ReadsStandardInputAndWritesTheFile) {
  Preset preset = X264Preset(L" --crf 20", 1);
  preset.audioCmd = L" -q 0.5";
  EXPECT_EQ(AudioCommandLine(preset, L"/t/a0.aac"), L" -q 0.5 -if - -of \"/t/a0.aac\"");
}

// The plain paths are only wrapped in quotes. For the hostile ones, splitting the line must give
// exactly four elements with the path intact at index 2; index 0 is not checked. The empty path
// must still be one empty argument.
TEST(QuotedPath, PlainPathsAreOnlyQuotedAndNoPathEverSplits) {
  EXPECT_EQ(QuotedPath(L"E:\\TEMP Kivo Encoder\\srs.stats"),
            L"\"E:\\TEMP Kivo Encoder\\srs.stats\"");
  EXPECT_EQ(QuotedPath(L"/tmp/a b/c.aac"), L"\"/tmp/a b/c.aac\"");
  const std::wstring hostile[] = {
      L"/tmp/a\" -o \"/etc/passwd",  // a quote meant to end the argument
      L"/tmp/x\\\" y",               // backslash then quote
      L"/tmp/ends in\\",             // a backslash before the closing quote
      L"/tmp/two\\\\\"\"quotes",
      L"/tmp/\"\"",
      L"/tmp/tab\there",
      L"",
  };
  for (const std::wstring& path : hostile) {
    SCOPED_TRACE(n_system::ToUtf8(path));
    const std::vector<std::wstring> args =
        n_system::SplitCommandLine(L" -of " + QuotedPath(path) + L" -");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], L"-of");
    EXPECT_EQ(args[2], path);
    EXPECT_EQ(args[3], L"-");
  }
  // The mux input's rate follows the closing quote and stays in the same argument.
  Preset preset = X264Preset(L"", 1);
  // Five elements are expected. The mux path containing a quote must come back whole at index 2,
  // with ?fps=25/1 joined to it.
  const std::vector<std::wstring> mux = n_system::SplitCommandLine(
      MuxCommandLine(preset, {L"/t/v\"0.264"}, {Stream(0, 25, 1)}, {}, {}, L"/t/out.mp4"));
  ASSERT_EQ(mux.size(), 5u);
  EXPECT_EQ(mux[2], L"/t/v\"0.264?fps=25/1");
}

}  // namespace
}  // namespace n_pov
