// The media proxy protocol from the program's side: request bytes, reply parsing (hostile
// counts included), the stream checks, the log's stream description, progress markers.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/media_probe.h"
#include "tests/support/streams.h"

namespace n_pov {
namespace {

// This is stream 0 with colour space 1 and 8 bits at 30000/1001, holding 300 frames. The log test
// shows colour 1 as YCbCr and subsampling 2 as 4:2:0.
VideoStreamInfo Video(std::uint32_t w, std::uint32_t h, std::uint8_t subsampling,
                      std::uint8_t colorSpace = 1) {
  return n_test::t_VideoStream()
      .Number(0)
      .Size(w, h)
      .Colour(static_cast<t_ColourSpace>(colorSpace), static_cast<t_Subsampling>(subsampling))
      .Bits(8)
      .Rate(30000, 1001)
      .Frames(300);
}

// This is stream 1, 16-bit integer stereo at 48000 Hz; its 480000 samples last 10 s.
AudioStreamInfo Audio() {
  return n_test::t_AudioStream()
      .Number(1)
      .Rate(48000)
      .Channels(2)
      .Format(t_SampleKind::kInteger, 16)
      .Samples(480000);
}

// The counts are written apart from the records, so a test can promise more or fewer streams than
// actually follow.
std::string Reply(std::uint32_t v, std::uint32_t a, const std::vector<VideoStreamInfo>& video,
                  const std::vector<AudioStreamInfo>& audio) {
  std::string bytes(8, '\0');
  std::memcpy(&bytes[0], &v, 4);
  std::memcpy(&bytes[4], &a, 4);
  for (const auto& s : video) bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
  for (const auto& s : audio) bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
  return bytes;
}

TEST(ProxyRequest, RecordLayout) {
  const AudioStreamInfo a = Audio();
  const std::string record =
      BuildProxyRequest(kTransferAudio, L"~kivo_encoder.tmp.avs", &a, sizeof a);
  // The record is an opcode byte, a name length, the 21-character name as 42 bytes, a payload
  // size, then the 24-byte payload.
  ASSERT_EQ(record.size(), 1 + 4 + 42 + 4 + 24u);
  EXPECT_EQ(record[0], 1);
  // The length field counts characters (0x15 = 21), not bytes, and the name is stored as UTF-16LE.
  EXPECT_EQ(record.substr(1, 4), std::string("\x15\0\0\0", 4));
  EXPECT_EQ(record.substr(5, 4), std::string("~\0k\0", 4));
  EXPECT_EQ(record.substr(47, 4), std::string("\x18\0\0\0", 4));
  EXPECT_EQ(std::memcmp(record.data() + 51, &a, 24), 0);
  // Without a payload the size field is zero and nothing follows it; 25 is 1 + 4 + 20.
  const std::string probe = BuildProxyRequest(kProbe, L"/t/src.avi", nullptr, 0);
  EXPECT_EQ(probe.size(), 1 + 4 + 20 + 4u);
  EXPECT_EQ(probe.substr(25), std::string(4, '\0'));
}

TEST(ParseMediaInfo, ReadsWhatTheCountsPromiseAndNothingMore) {
  t_MediaInfo info;
  EXPECT_TRUE(ParseMediaInfo(Reply(1, 1, {Video(640, 480, 2)}, {Audio()}), info));
  ASSERT_EQ(info.video.size(), 1u);
  ASSERT_EQ(info.audio.size(), 1u);
  EXPECT_EQ(info.video[0].width, 640u);
  EXPECT_EQ(info.audio[0].sampleCount, 480000u);

  // Exactly 8 bytes with V = 0 and A = 3: the audio records are not read.
  EXPECT_TRUE(ParseMediaInfo(Reply(0, 3, {}, {}), info));
  EXPECT_TRUE(info.video.empty() && info.audio.empty());
  // A reply shorter than the two counts still succeeds, as a file with no streams.
  EXPECT_TRUE(ParseMediaInfo(std::string("\1\0\0", 3), info));
  EXPECT_TRUE(info.video.empty() && info.audio.empty());

  // Counts that promise more than was written, or absurd ones: nothing is read.
  const std::string hostile[] = {
      Reply(2, 0, {Video(640, 480, 2)}, {}),
      Reply(1, 2, {Video(640, 480, 2)}, {Audio()}),
      Reply(0xFFFFFFFFu, 0xFFFFFFFFu, {Video(640, 480, 2)}, {Audio()}),
      Reply(1, 0xFFFFFFFFu, {Video(640, 480, 2)}, {}),
      Reply(1, 0, {}, {}) + std::string(31, 'x'),
  };
  // Every case, including all-ones counts and 31 bytes standing where a promised record should be,
  // must fail and leave both lists empty.
  for (const std::string& reply : hostile) {
    // Filling the list first proves that a failed parse clears old streams.
    info.video.assign(3, Video(2, 2, 2));
    EXPECT_FALSE(ParseMediaInfo(reply, info));
    EXPECT_TRUE(info.video.empty() && info.audio.empty());
  }
}

TEST(StreamChecks, UnsupportedVideoAndAudio) {
  struct t_Case {
    VideoStreamInfo s;
    bool unsupported;
  };
  auto with = [](VideoStreamInfo s, auto change) {
    change(s);
    return s;
  };
  // Width must be even for subsampling 1 and 2, while height may stay odd for 1. Subsampling 0
  // takes odd sizes, 9000 is the largest accepted side and 0 is refused.
  const t_Case video[] = {
      {Video(1920, 1080, 2), false},
      {Video(1919, 1080, 2), true},
      {Video(1920, 1081, 1), false},
      {Video(1919, 1080, 1), true},
      {Video(1919, 1081, 0), false},
      {Video(9000, 9000, 2), false},
      {Video(9001, 9000, 0), true},
      {Video(0, 480, 0), true},
      {Video(640, 9001, 0), true},
      {with(Video(640, 480, 2), [](auto& s) { s.bitsPerSample = 10; }), true},
      {with(Video(640, 480, 2), [](auto& s) { s.bitsPerSample = 16; }), false},
      {with(Video(640, 480, 2), [](auto& s) { s.streamNumber = 71; }), false},
      {with(Video(640, 480, 2), [](auto& s) { s.streamNumber = 72; }), true},
      {with(Video(640, 480, 2), [](auto& s) { s.frameCount = 0; }), true},
      {with(Video(640, 480, 2), [](auto& s) { s.fpsNumerator = 0; }), true},
      {with(Video(640, 480, 2), [](auto& s) { s.fpsDenominator = 0; }), true},
      {Video(640, 480, 3), true},
      {Video(640, 480, 0, 2), true},
  };
  // Besides sizes, 10 bits, stream number 72, zero frames, a zero in either rate part, subsampling
  // 3 and colour 2 are refused; 16 bits and stream 71 pass.
  for (std::size_t i = 0; i < std::size(video); ++i) {
    EXPECT_EQ(IsUnsupportedVideo(video[i].s), video[i].unsupported) << i;
  }

  auto audio = [](auto change) {
    AudioStreamInfo a = Audio();
    change(a);
    return IsUnsupportedAudio(a);
  };
  EXPECT_FALSE(audio([](auto&) {}));
  EXPECT_FALSE(audio([](auto& a) {
    a.sampleKind = t_SampleKind::kFloat;
    a.bitsPerSample = 32;
  }));
  // 32-bit float passes like 16-bit integer. 12 or 0 bits, stream 72, an unlisted or empty sample
  // kind, and a zero rate, channel or sample count all fail.
  EXPECT_TRUE(audio([](auto& a) { a.bitsPerSample = 12; }));
  EXPECT_TRUE(audio([](auto& a) { a.bitsPerSample = 0; }));
  EXPECT_TRUE(audio([](auto& a) { a.streamNumber = 72; }));
  EXPECT_TRUE(audio([](auto& a) { a.sampleKind = static_cast<t_SampleKind>(3); }));
  EXPECT_TRUE(audio([](auto& a) { a.sampleKind = t_SampleKind::kNone; }));
  EXPECT_TRUE(audio([](auto& a) { a.sampleRate = 0; }));
  EXPECT_TRUE(audio([](auto& a) { a.channels = 0; }));
  EXPECT_TRUE(audio([](auto& a) { a.sampleCount = 0; }));
}

TEST(StreamChecks, OrderFromTheEndAndWhatIsDropped) {
  Preset yuv420;
  Preset rgb;
  rgb.colorSpace = kColourRgb;
  rgb.subsampling = kSubsampling444;
  Preset yuv444;
  yuv444.subsampling = kSubsampling444;

  t_MediaInfo info;
  info.video = {Video(640, 480, 2)};
  // A YCbCr stream under an RGB preset fails with kErrorYcbcrToRgb.
  EXPECT_EQ(CheckMediaInfo(info, rgb), kErrorYcbcrToRgb);
  info.video = {Video(641, 480, 2)};  // would be dropped, but the colour conflict comes first
  EXPECT_EQ(CheckMediaInfo(info, rgb), kErrorYcbcrToRgb);
  // The first stream breaks the colour rule, the second the subsampling rule: the walk
  // starts at the end.
  info.video = {Video(640, 480, 0, 1), Video(640, 480, 2, 0)};
  Preset rgb444 = rgb;
  // The second stream, RGB at 4:2:0, is met first and yields kErrorUpsampling before the first
  // stream's colour conflict is reached.
  EXPECT_EQ(CheckMediaInfo(info, rgb444), kErrorUpsampling);
  info.video = {Video(640, 480, 2)};
  EXPECT_EQ(CheckMediaInfo(info, yuv444), kErrorUpsampling);

  info.video = {Video(641, 480, 2), Video(640, 480, 2)};
  info.video[1].streamNumber = 3;
  AudioStreamInfo bad = Audio();
  bad.bitsPerSample = 12;
  info.audio = {bad, Audio(), bad};
  // Success returns nullopt and edits info in place. The odd-width stream and both 12-bit audio
  // streams are dropped, leaving stream 3 and one audio stream.
  EXPECT_EQ(CheckMediaInfo(info, yuv420), std::nullopt);
  ASSERT_EQ(info.video.size(), 1u);
  EXPECT_EQ(info.video[0].streamNumber, 3u);
  EXPECT_EQ(info.audio.size(), 1u);

  info.video = {Video(641, 480, 2)};
  info.audio = {Audio()};
  // When every video stream is dropped, the result matches having none: kErrorNoVideo, even with
  // good audio.
  EXPECT_EQ(CheckMediaInfo(info, yuv420), kErrorNoVideo);
  info.video.clear();
  EXPECT_EQ(CheckMediaInfo(info, yuv420), kErrorNoVideo);
}

// The 29 numerators and 8 denominators make 232 pairs, of which exactly 32 are recognised.
TEST(FrameRateHint, ExactlyTheThirtyTwoKnownPairs) {
  int known = 0;
  for (std::uint32_t num :
       {1u,     4u,     6u,     8u,     10u,    12u,    15u,    24u,    25u,    30u,
        48u,    50u,    60u,    96u,    100u,   120u,   2997u,  4000u,  6000u,  8000u,
        10000u, 12000u, 15000u, 24000u, 30000u, 48000u, 60000u, 96000u, 120000u}) {
    for (std::uint32_t den : {1u, 2u, 25u, 50u, 100u, 125u, 1000u, 1001u}) {
      known += IsKnownFrameRate(num, den);
    }
  }
  EXPECT_EQ(known, 32);
  EXPECT_TRUE(IsKnownFrameRate(30000, 1001));
  EXPECT_TRUE(IsKnownFrameRate(2997, 100));
  // 2997/100 is known but 2997/1000 is not. Matching is by exact pair, so 60/2 fails though it
  // equals 30, and a reversed pair fails too.
  EXPECT_FALSE(IsKnownFrameRate(2997, 1000));
  EXPECT_FALSE(IsKnownFrameRate(60, 2));
  EXPECT_FALSE(IsKnownFrameRate(1001, 30000));
}

TEST(MediaInfoLog, DescribesTheStreamsAsReported) {
  t_MediaInfo info;
  VideoStreamInfo good = Video(1920, 1080, 2);
  VideoStreamInfo odd = Video(720, 576, 1, 0);
  // 60/2 is no known pair, so the suspicious-rate hint follows this stream's line.
  odd.fpsNumerator = 60;
  odd.fpsDenominator = 2;
  odd.streamNumber = 2;
  odd.frameCount = 0x100000005ull;  // the log shows the low 32 bits of the count
  info.video = {good, odd};
  info.audio = {Audio()};
  // Duration uses the full count: 4294967301 frames × 2 / 60 truncates to 143165576 s, while 300 ×
  // 1001 / 30000 gives 10 s.
  EXPECT_EQ(MediaInfoLogText(info),
            std::wstring(L"got media info:\r\n\tfile contains 2 video stream(s):\r\n"
                         L"\t\tvideo stream #0, 1920x1080 pixels, YCbCr colorspace, 4:2:0 "
                         L"subsampling, 30000/1001 frames "
                         L"per second (29.970), 300 frames (10s);\r\n"
                         L"\t\tvideo stream #2, 720x576 pixels, RGB colorspace, 4:2:2 subsampling, "
                         L"60/2 frames per second "
                         L"(30.0), 5 frames (143165576s);\r\n"
                         L"\t\tframe rate is suspicious, consider using AssumeFPS, see ") +
                kFrameRateHelpAddress +
                L"\r\n\tfile contains 1 audio stream(s):\r\n"
                L"\t\taudio stream #1, 2 channels, 16 bits per sample, 48000 samples per second, "
                L"480000 samples (10s);\r\n");
  EXPECT_EQ(MediaInfoLogText(t_MediaInfo()),
            L"got media info:\r\n\tfile contains no video streams;\r\n\tfile contains no audio "
            L"streams;\r\n");
}

TEST(ProxyProgress, LastCompleteMarkerWinsAndTheRestIsLogText) {
  const std::optional<std::uint8_t> none;
  struct t_Case {
    std::string chunk;
    std::optional<std::uint8_t> result;
    const wchar_t* text;
    bool endsInside;
  };
  // A 0xFF byte starts a marker whose next byte is the value. Here 0x28 = 40 then 0x37 = 55
  // appear, the last one wins, and the other bytes become text.
  const t_Case cases[] = {
      {std::string("ab\xFF\x28"
                   "c\xFF\x37",
                   7),
       55, L"abc", false},
      {std::string("ab\xFF\x28\xFF", 5), 40, L"ab", true},
      {std::string("\xFF", 1), none, L"", true},
      {std::string("plain text\r\n"), none, L"plain text\r\n", false},
      {std::string("\xFF\x64\xFF\x00x", 5), 0, L"x", false},
      {std::string("\xFF\x64", 2), 100, L"", false},
      // a value that is no percentage is no progress, even after a good one
      {std::string("\xFF\x32\xFF\x65", 4), none, L"", false},
      {std::string("\xFF\xFF", 2), none, L"", false},
      {std::string("\xE9", 1), none, L"\u00e9", false},
  };
  // A lone trailing 0xFF is a cut marker, yet the last complete marker still counts. The pair 0xFF
  // 0xFF reads as a value of 255, which is no percentage and no cut.
  for (const t_Case& c : cases) {
    std::wstring text;
    EXPECT_EQ(ParseProxyProgress(c.chunk, text), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(EndsInsideMarker(c.chunk), c.endsInside);
  }
}

TEST(ProxyProgress, AMarkerSplitBetweenReadsIsJoinedWithinOneRunOnly) {
  t_ProxyProgressReader run;
  std::wstring text;
  // The reader holds the trailing 0xFF, so the next chunk's first byte, 0x32 = 50, completes the
  // marker.
  EXPECT_EQ(run.Read(std::string("ab\xFF", 3), text), std::nullopt);
  EXPECT_EQ(text, L"ab");
  EXPECT_EQ(run.Read(std::string("\x32"
                                 "cd",
                                 3),
                     text),
            0x32);  // the value byte of the cut marker
  EXPECT_EQ(text, L"cd");

  // The run ends inside a marker; the next run's first byte is its own.
  EXPECT_EQ(run.Read(std::string("x\xFF", 2), text), std::nullopt);
  // A fresh reader has no pending marker, so the leading '2' is text and only 0x05 = 5 is
  // progress.
  t_ProxyProgressReader next;
  EXPECT_EQ(next.Read(std::string("2cd\xFF\x05", 5), text), 5);
  EXPECT_EQ(text, L"2cd");
}

TEST(EncoderOutput, LastLineOfAChunk) {
  // CR and LF both end lines. Trailing empty lines are skipped, and text made only of separators
  // gives an empty line.
  EXPECT_EQ(LastLine(L"[1%] 10 frames\r[2%] 20 frames\r"), L"[2%] 20 frames");
  EXPECT_EQ(LastLine(L"first\r\nsecond\r\n\r\n"), L"second");
  EXPECT_EQ(LastLine(L"only"), L"only");
  EXPECT_EQ(LastLine(L"\r\n\r"), L"");
  // Each byte becomes one character of the same value, so 0xE9 becomes é.
  EXPECT_EQ(WidenBytes(std::string("A\xE9", 2)), L"A\u00e9");
}

}  // namespace
}  // namespace n_pov
