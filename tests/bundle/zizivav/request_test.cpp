// The proxy's request record: every kind read back byte for byte, cut and malformed records
// refused, and the video settings it accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bundle/zizivav/request.h"
#include "tests/bundle/tool_bytes.h"
#include "tests/support/streams.h"

using namespace n_pov;
using n_test::Block;
using n_test::ReaderOver;

namespace {

// Builds a request record: the kind byte, a little-endian u32 count of UTF-16 units, each unit low
// byte first, then a u32 payload length and the payload. A probe for u"a" with no payload is 1 + 4
// + 2 + 4 = 11 bytes.
std::vector<std::uint8_t> RequestBytes(std::uint8_t kind, const std::u16string& path,
                                       const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out{kind};
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // The length counts UTF-16 code units, not characters, so a surrogate pair adds 2.
  u32(static_cast<std::uint32_t>(path.size()));
  for (char16_t c : path) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  u32(static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The payload is the raw stream struct followed by the first 16 bytes of the settings block, so
// its size depends on sizeof of the stream type.
std::vector<std::uint8_t> VideoPayload(const VideoStreamInfo& stream,
                                       const t_VideoSettingsBlock& s) {
  std::vector<std::uint8_t> out(sizeof stream + 16);
  std::memcpy(out.data(), &stream, sizeof stream);
  std::memcpy(out.data() + sizeof stream, &s, 16);
  return out;
}

VideoStreamInfo SomeVideo() {
  return n_test::t_VideoStream()
      .Number(3)
      .Size(640, 480)
      .Rate(30000, 1001)
      .Colour(kColourYCbCr, kSubsampling420)
      .Bits(8)
      .Frames(250);
}

// These settings match SomeVideo: 640x480, 8 bits, YCbCr 4:2:0, standard 1 and resize method 6.
t_VideoSettingsBlock SomeSettings() { return Block(640, 480, 8, 1, 2, 1, 0, 0, 6); }

}  // namespace

TEST(ProxyRequest, ReadsEveryKindAndKeepsTheBytes) {
  // The path mixes backslashes, spaces, a two-byte UTF-8 character and an astral character, so the
  // round trip covers surrogate pairs.
  std::u16string path = u"C:\\TEMP Kivo Encoder\\src.avi \u00e9\U0001F600";
  AudioStreamInfo audio{44100, {'d', 'e', 'u', 0}, 2, t_SampleKind::kInteger,
                        16,    kAudioDefaultTrack, 5, 123456789012ull};
  std::vector<std::uint8_t> audioBytes(24);
  // The audio payload is the first 24 bytes of the struct copied raw.
  std::memcpy(audioBytes.data(), &audio, 24);
  struct t_Case {
    std::uint8_t kind;
    std::vector<std::uint8_t> payload;
  } cases[] = {{kProbe, {}},
               {kTransferAudio, audioBytes},
               {kTransferVideo, VideoPayload(SomeVideo(), SomeSettings())}};
  for (const auto& c : cases) {
    auto bytes = RequestBytes(c.kind, path, c.payload);
    bytes.push_back(0x42);  // the pipe stays open; nothing after the record is read
    std::size_t at = 0;
    n_proxy::t_Request request;
    std::string error;
    ASSERT_TRUE(n_proxy::ReadRequest(ReaderOver(bytes, at), request, error)) << error;
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.path, path);
    EXPECT_EQ(request.payload, c.payload);
    // The reader must stop exactly at the end of the record and leave the extra byte unread.
    EXPECT_EQ(at, bytes.size() - 1);
  }
  // The é becomes the two bytes C3 A9, and the surrogate pair is joined into one code point
  // written as four bytes.
  EXPECT_EQ(n_proxy::Utf16ToUtf8(path), "C:\\TEMP Kivo Encoder\\src.avi \xC3\xA9\xF0\x9F\x98\x80");
  AudioStreamInfo decoded;
  std::string error;
  ASSERT_TRUE(n_proxy::DecodeAudioPayload(audioBytes, decoded, error));
  EXPECT_EQ(decoded.sampleCount, 123456789012ull);
  EXPECT_STREQ(decoded.language, "deu");
  EXPECT_EQ(decoded.flags, kAudioDefaultTrack);
}

TEST(ProxyRequest, RejectsTruncatedAndMalformedRecords) {
  const auto good =
      RequestBytes(kTransferVideo, u"a.avi", VideoPayload(SomeVideo(), SomeSettings()));
  // Every cut of a valid record is an error, not a wait or a crash.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    std::size_t at = 0;
    n_proxy::t_Request request;
    std::string error;
    EXPECT_FALSE(n_proxy::ReadRequest(ReaderOver(bytes, at), request, error)) << cut;
    EXPECT_FALSE(error.empty());
  }
  // Each record is whole but invalid: a kind that is not one of the three, an empty path, a probe
  // that carries bytes, payloads of a length the reader must refuse for that kind, and a path
  // length of 0xFFFFFFFF with nothing after it.
  const std::vector<std::vector<std::uint8_t>> bad = {
      RequestBytes(3, u"a.avi", {}),  // unknown request
      RequestBytes(0xFF, u"a.avi", {}),
      RequestBytes(kProbe, u"", {}),                                  // no path
      RequestBytes(kProbe, u"a.avi", std::vector<std::uint8_t>(24)),  // probe with payload
      RequestBytes(kTransferAudio, u"a.avi", std::vector<std::uint8_t>(32)),
      RequestBytes(kTransferVideo, u"a.avi", std::vector<std::uint8_t>(32)),
      {kProbe, 0xFF, 0xFF, 0xFF, 0xFF},  // absurd path length
  };
  for (const auto& bytes : bad) {
    std::size_t at = 0;
    n_proxy::t_Request request;
    std::string error;
    EXPECT_FALSE(n_proxy::ReadRequest(ReaderOver(bytes, at), request, error));
  }
}

// Odd dimensions are refused only where a subsampled chroma plane would need half of them. Depth
// 9, zero width, standard 3, resize method 7 and colour space 2 are refused, as are zero frames
// and non-quarter rotations.
TEST(ProxyRequest, ChecksTheVideoSettings) {
  struct t_Case {
    t_VideoSettingsBlock s;
    std::uint64_t frames;
    bool ok;
    std::uint16_t rotation = 0;
  } cases[] = {
      {SomeSettings(), 250, true},
      {Block(641, 480, 8, 1, 2, 1, 0, 0, 6), 250, false},  // odd width, 4:2:0
      {Block(640, 481, 8, 1, 2, 1, 0, 0, 6), 250, false},  // odd height, 4:2:0
      {Block(640, 481, 8, 1, 1, 1, 0, 0, 6), 250, true},   // 4:2:2 allows an odd height
      {Block(641, 481, 8, 1, 0, 1, 0, 0, 6), 250, true},   // 4:4:4 allows both
      {Block(641, 481, 10, 0, 2, 1, 0, 0, 6), 250, true},  // RGB has no chroma planes
      {Block(0, 480, 8, 1, 2, 1, 0, 0, 6), 250, false},
      {Block(640, 480, 9, 1, 2, 1, 0, 0, 6), 250, false},
      {Block(640, 480, 8, 1, 2, 2, 0, 0, 6), 250, true},   // bt2020
      {Block(640, 480, 8, 1, 2, 3, 0, 0, 6), 250, false},  // standard
      {Block(640, 480, 8, 1, 2, 1, 0, 0, 7), 250, false},  // resize method
      {Block(640, 480, 8, 2, 2, 1, 0, 0, 6), 250, false},  // colour space
      {SomeSettings(), 0, false},
      {SomeSettings(), 250, true, 270},
      {SomeSettings(), 250, false, 45},  // only quarter turns
  };
  for (const auto& c : cases) {
    VideoStreamInfo stream = SomeVideo();
    // Frame count and rotation live in the stream struct, not the settings block, so they are set
    // here before the payload is packed.
    stream.frameCount = c.frames;
    stream.rotation = c.rotation;
    VideoStreamInfo outStream;
    t_VideoSettingsBlock outSettings;
    std::string error;
    // The size and error text are printed only when the result differs from the expected one.
    EXPECT_EQ(n_proxy::DecodeVideoPayload(VideoPayload(stream, c.s), outStream, outSettings, error),
              c.ok)
        << c.s.outputWidth << "x" << c.s.outputHeight << " " << error;
  }
}
