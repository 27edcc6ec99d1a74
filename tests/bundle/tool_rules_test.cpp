// The decisions inside the bundled tools, without processes: the proxy's request record
// and raw layouts, the WAV stream between proxy and AAC encoder, the command lines of the
// AAC encoder, the muxer and the encoder entries, the muxer's picture times, and the gapless
// tag between the AAC encoder and the muxer, and the proxy's timeline.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bundle/common/gapless_tag.h"
#include "bundle/neroaac/aac_options.h"
#include "bundle/encoders/encoder_launch.h"
#include "bundle/zizivav/media_formats.h"
#include "bundle/lsmash/mux_options.h"
#include "bundle/lsmash/picture_order.h"
#include "bundle/zizivav/picture_turn.h"
#include "bundle/zizivav/request.h"
#include "bundle/zizivav/stream_notes.h"
#include "bundle/zizivav/timeline.h"
#include "bundle/neroaac/wav_reader.h"
#include "tests/support/streams.h"

using namespace n_pov;

namespace {

// Builds a request record: one kind byte; the path length in UTF-16 units as a little-endian
// 32-bit number; the units, low byte first; the payload length written the same way; then the
// payload. For path u"a" and no payload that is 11 bytes: kind, 1 0 0 0, 'a' 0, 0 0 0 0.
std::vector<std::uint8_t> RequestBytes(std::uint8_t kind, const std::u16string& path,
                                       const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out{kind};
  auto u32 = [&](std::uint32_t v) {
    // Low byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(static_cast<std::uint32_t>(path.size()));
  // A character outside the basic plane is already two units in a u16string, so it adds two to the
  // length and four bytes here.
  for (char16_t c : path) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  u32(static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Hands out at most what remains after at and moves at forward. A short count at the end is how a
// reader meets a cut record.
n_proxy::t_ReadExactly ReaderOver(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  return [&bytes, &at](void* buffer, std::size_t size) {
    std::size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  };
}

// The stream info's raw bytes followed by the 16 settings bytes, with no length or gap between
// them.
std::vector<std::uint8_t> VideoPayload(const VideoStreamInfo& stream, const VideoSettingsBlock& s) {
  std::vector<std::uint8_t> out(sizeof stream + 16);
  std::memcpy(out.data(), &stream, sizeof stream);
  std::memcpy(out.data() + sizeof stream, &s, 16);
  return out;
}

// A 640x480 4:2:0 stream at 30000/1001 with 250 frames; paired with SomeSettings it is the one
// accepted in the first settings case.
VideoStreamInfo SomeVideo() {
  return n_test::VideoStream()
      .Number(3)
      .Size(640, 480)
      .Rate(30000, 1001)
      .Colour(kColourYCbCr, kSubsampling420)
      .Bits(8)
      .Frames(250);
}

// A settings block from the bytes as they travel, so a case can also hold bytes no code names.
VideoSettingsBlock Block(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                         std::uint8_t colorSpace, std::uint8_t subsampling, std::uint8_t standard,
                         std::uint8_t inputRange, std::uint8_t outputRange,
                         std::uint8_t resizeMethod) {
  // The block is filled by byte offset rather than through named fields: width at 0, height at 4,
  // then depth, colour space, subsampling, standard, the two ranges and the resize method, with a
  // zero last byte. Width and height are copied in host byte order.
  const std::uint8_t tail[8] = {depth,      colorSpace,  subsampling,  standard,
                                inputRange, outputRange, resizeMethod, 0};
  VideoSettingsBlock block;
  std::memcpy(&block, &width, 4);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + 4, &height, 4);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + 8, tail, 8);
  return block;
}

// Depth 8, colour space 1, 4:2:0, standard 1, resize method 6: the baseline the settings cases
// vary.
VideoSettingsBlock SomeSettings() { return Block(640, 480, 8, 1, 2, 1, 0, 0, 6); }

}  // namespace

TEST(ProxyRequest, ReadsEveryKindAndKeepsTheBytes) {
  // The path holds a space, a character that needs two UTF-8 bytes and one outside the basic
  // plane, so both the UTF-16 length and the UTF-8 conversion are exercised.
  std::u16string path = u"C:\\TEMP Kivo Encoder\\src.avi \u00e9\U0001F600";
  AudioStreamInfo audio{44100, {'d', 'e', 'u', 0}, 2, SampleKind::kInteger,
                        16,    kAudioDefaultTrack, 5, 123456789012ull};
  std::vector<std::uint8_t> audioBytes(24);
  std::memcpy(audioBytes.data(), &audio, 24);
  struct Case {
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
    // at stopping one byte short of the end shows that ReadRequest asks for exactly the record's
    // bytes.
    EXPECT_EQ(at, bytes.size() - 1);
  }
  // é becomes two UTF-8 bytes, and the surrogate pair becomes one four-byte sequence.
  EXPECT_EQ(n_proxy::Utf16ToUtf8(path), "C:\\TEMP Kivo Encoder\\src.avi \xC3\xA9\xF0\x9F\x98\x80");
  AudioStreamInfo decoded;
  std::string error;
  // The 64-bit sample count survives the round trip, and the language comes back as a terminated
  // string.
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
    // A prefix of the record, from empty up to one byte short, so the reader eventually returns
    // fewer bytes than were asked.
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    std::size_t at = 0;
    n_proxy::t_Request request;
    std::string error;
    EXPECT_FALSE(n_proxy::ReadRequest(ReaderOver(bytes, at), request, error)) << cut;
    // Every refusal carries a message.
    EXPECT_FALSE(error.empty());
  }
  // Kinds 3 and 0xFF are unknown. The audio row gives 32 bytes where its info takes 24.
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

// Rotation defaults to 0, so only the last two rows set it. Besides the commented rows, a zero
// width, a depth of 9 and a frame count of 0 are refused, while depths 8 and 10 pass.
TEST(ProxyRequest, ChecksTheVideoSettings) {
  struct Case {
    VideoSettingsBlock s;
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
    // The stream info takes the case's frame count and rotation, so DecodeVideoPayload judges the
    // info and the settings together.
    stream.frameCount = c.frames;
    stream.rotation = c.rotation;
    VideoStreamInfo outStream;
    VideoSettingsBlock outSettings;
    std::string error;
    EXPECT_EQ(n_proxy::DecodeVideoPayload(VideoPayload(stream, c.s), outStream, outSettings, error),
              c.ok)
        << c.s.outputWidth << "x" << c.s.outputHeight << " " << error;
  }
}

// The frame size is the bytes of one picture. At 320x240, 8-bit 4:2:0 is 76800 luma bytes plus two
// 160x120 chroma planes of 19200 each, 115200 in all. 10-bit samples take two bytes each, doubling
// the size. 4:4:4 and RGB mean three full planes, so 321x241 at 10 bits is 321 * 241 * 6.
TEST(ProxyFormats, FrameSizesMatchTheEncodersInputLayouts) {
  struct Case {
    std::uint32_t w, h;
    std::uint8_t depth, cs, ss;
    std::size_t size;
    AVPixelFormat fmt;
  } cases[] = {
      {320, 240, 8, 1, 2, 320 * 240 * 3 / 2, AV_PIX_FMT_YUV420P},
      {320, 240, 10, 1, 2, 320 * 240 * 3, AV_PIX_FMT_YUV420P10LE},
      {320, 241, 8, 1, 1, 320 * 241 * 2, AV_PIX_FMT_YUV422P},
      {321, 241, 10, 1, 0, 321 * 241 * 6, AV_PIX_FMT_YUV444P10LE},
      {321, 241, 8, 0, 0, 321 * 241 * 3, AV_PIX_FMT_RGB24},
      {321, 241, 10, 0, 2, 321 * 241 * 6, AV_PIX_FMT_GBRP10LE},  // RGB ignores the subsampling
  };
  for (const auto& c : cases) {
    // Only width, height, depth, colour space and subsampling vary; standard, ranges and resize
    // method stay fixed.
    const VideoSettingsBlock s = Block(c.w, c.h, c.depth, c.cs, c.ss, 0, 0, 0, 6);
    auto layout = n_proxy::FrameLayoutFor(s);
    EXPECT_EQ(layout.frameSize, c.size) << c.w << "x" << c.h;
    EXPECT_EQ(layout.scaleFormat, c.fmt);
  }
}

// The input is three planes in G, B, R order, each one row of two 16-bit samples with a 4-byte
// stride. The output is one little-endian word per component in R, G, B order per pixel. The first
// pixel gives 1023 (0xFF 0x03), 1, 3 and the second gives 6, 2, 4.
TEST(ProxyFormats, PacksPlanarGbrIntoRgbWords) {
  const std::uint16_t g[2] = {1, 2}, b[2] = {3, 4}, r[2] = {1023, 6};
  const std::uint8_t* planes[3] = {reinterpret_cast<const std::uint8_t*>(g),
                                   reinterpret_cast<const std::uint8_t*>(b),
                                   reinterpret_cast<const std::uint8_t*>(r)};
  const int strides[3] = {4, 4, 4};
  std::uint8_t out[12];
  n_proxy::PackRgb16(planes, strides, 2, 1, out);
  const std::uint8_t expected[12] = {0xFF, 0x03, 1, 0, 3, 0, 6, 0, 2, 0, 4, 0};
  EXPECT_EQ(0, std::memcmp(out, expected, 12));
}

// 10-bit and 16-bit formats are both reported as 16 bits. 4:1:1 is reported as 4:2:0, NV12 as
// 4:2:0, and packed YUYV as 4:2:2. BGR0 and the palette format PAL8 count as colour space 0, and
// grey counts as colour space 1 with no subsampling.
TEST(ProxyFormats, ClassifiesDecodedPictures) {
  struct Case {
    AVPixelFormat fmt;
    std::uint8_t bits, cs, ss;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, 8, 1, 2},      {AV_PIX_FMT_YUVJ422P, 8, 1, 1},
      {AV_PIX_FMT_YUV444P10LE, 16, 1, 0}, {AV_PIX_FMT_YUV411P, 8, 1, 2},
      {AV_PIX_FMT_NV12, 8, 1, 2},         {AV_PIX_FMT_BGR0, 8, 0, 0},
      {AV_PIX_FMT_GBRP16LE, 16, 0, 0},    {AV_PIX_FMT_PAL8, 8, 0, 0},
      {AV_PIX_FMT_GRAY8, 8, 1, 0},        {AV_PIX_FMT_YUYV422, 8, 1, 1},
  };
  for (const auto& c : cases) {
    n_proxy::t_PictureClass k{};
    ASSERT_TRUE(n_proxy::ClassifyPixelFormat(c.fmt, k)) << c.fmt;
    EXPECT_EQ(k.bitsPerSample, c.bits) << c.fmt;
    EXPECT_EQ(k.colorSpace, c.cs) << c.fmt;
    EXPECT_EQ(k.subsampling, c.ss) << c.fmt;
  }
  n_proxy::t_PictureClass k{};
  // A hardware surface format and NONE are refused.
  EXPECT_FALSE(n_proxy::ClassifyPixelFormat(AV_PIX_FMT_VAAPI, k));
  EXPECT_FALSE(n_proxy::ClassifyPixelFormat(AV_PIX_FMT_NONE, k));
}

// What the proxy writes, the AAC encoder must read back: same format, same samples.
TEST(WavStream, ProxyOutputReadsBackInTheEncoder) {
  struct Case {
    AVSampleFormat fmt;
    int rawBits;
    int channels;
    std::uint8_t bits;
    SampleKind kind;
  } cases[] = {
      {AV_SAMPLE_FMT_U8, 0, 1, 8, SampleKind::kInteger},
      {AV_SAMPLE_FMT_S16P, 0, 2, 16, SampleKind::kInteger},
      {AV_SAMPLE_FMT_S32, 24, 2, 24, SampleKind::kInteger},
      {AV_SAMPLE_FMT_S32P, 0, 3, 32, SampleKind::kInteger},
      {AV_SAMPLE_FMT_FLTP, 0, 6, 32, SampleKind::kFloat},
      {AV_SAMPLE_FMT_DBL, 0, 2, 32, SampleKind::kFloat},
      {AV_SAMPLE_FMT_S64P, 0, 1, 32, SampleKind::kInteger},
  };
  for (const auto& c : cases) {
    // SampleLayoutFor turns S32 with 24 given bits into 24-bit samples, DBL into 32-bit float and
    // S64P into 32-bit integer.
    auto layout = n_proxy::SampleLayoutFor(c.fmt, c.rawBits);
    ASSERT_EQ(layout.bitsPerSample, c.bits) << av_get_sample_fmt_name(c.fmt);
    ASSERT_EQ(layout.sampleKind, c.kind);
    // Samples at -1/2 and +1/4 of full scale in every channel, in the decoder's format.
    const int count = 3;
    const int bytes = av_get_bytes_per_sample(c.fmt);
    const bool planar = av_sample_fmt_is_planar(c.fmt);
    // One buffer per channel for planar formats, a single shared one for packed formats.
    std::vector<std::vector<std::uint8_t>> buffers(
        planar ? c.channels : 1,
        std::vector<std::uint8_t>(static_cast<std::size_t>(count * c.channels * bytes)));
    // The offset is i * bytes within a channel's own buffer, or (i * channels + ch) * bytes in the
    // shared one; for stereo S32, sample 1 of channel 1 lands at byte 12.
    auto put = [&](int i, int ch, double v) {
      std::uint8_t* to = planar ? buffers[ch].data() + i * bytes
                                : buffers[0].data() + (i * c.channels + ch) * bytes;
      // Mapping to the packed format lets planar and packed versions share a case; DBL falls to
      // the default and is copied as an 8-byte double.
      switch (av_get_packed_sample_fmt(c.fmt)) {
        // Offset binary: -0.5 is stored as 64 and 0.25 as 160.
        case AV_SAMPLE_FMT_U8: *to = static_cast<std::uint8_t>(128 + v * 128); break;
        case AV_SAMPLE_FMT_S16: {
          std::int16_t s = static_cast<std::int16_t>(v * 32768);
          std::memcpy(to, &s, 2);
          break;
        }
        case AV_SAMPLE_FMT_S32: {
          std::int32_t s = static_cast<std::int32_t>(v * 2147483648.0);
          std::memcpy(to, &s, 4);
          break;
        }
        case AV_SAMPLE_FMT_S64: {
          std::int64_t s = static_cast<std::int64_t>(v * 9223372036854775808.0);
          std::memcpy(to, &s, 8);
          break;
        }
        case AV_SAMPLE_FMT_FLT: {
          float s = static_cast<float>(v);
          std::memcpy(to, &s, 4);
          break;
        }
        default: std::memcpy(to, &v, 8);
      }
    };
    const double values[count] = {-0.5, 0.25, 0.0};
    for (int i = 0; i < count; ++i) {
      for (int ch = 0; ch < c.channels; ++ch) put(i, ch, values[i]);
    }
    std::vector<const std::uint8_t*> channels;
    for (auto& b : buffers) channels.push_back(b.data());
    // With a length of 0 the header declares no data size, and the samples follow it directly in
    // the same vector.
    std::vector<std::uint8_t> stream = n_proxy::StreamingWavHeader(c.channels, 44100, layout, 0);
    n_proxy::InterleaveSamples(channels.data(), c.fmt, c.channels, count, layout, stream);

    std::size_t at = 0;
    n_aac::t_WavReader reader(ReaderOver(stream, at));
    std::string error;
    // false keeps the header's length in force.
    ASSERT_TRUE(reader.ReadHeader(false, error)) << error;
    EXPECT_EQ(reader.Format().channels, c.channels);
    EXPECT_EQ(reader.Format().sampleRate, 44100);
    EXPECT_EQ(reader.Format().bitsPerSample, c.bits);
    EXPECT_EQ(reader.Format().isFloat, c.kind == SampleKind::kFloat);
    std::vector<std::vector<float>> planes;
    ASSERT_EQ(reader.ReadFloat(100, planes), static_cast<std::size_t>(count))
        << av_get_sample_fmt_name(c.fmt);
    for (int ch = 0; ch < c.channels; ++ch) {
      for (int i = 0; i < count; ++i) {
        // 1/128 is one step of the 8-bit U8 row, the coarsest here.
        EXPECT_NEAR(planes[ch][i], values[i], 1.0 / 128) << av_get_sample_fmt_name(c.fmt);
      }
    }
    // The vector is used up, so the reader returns 0 and no more samples come.
    EXPECT_EQ(reader.ReadFloat(100, planes), 0u);
  }
}

TEST(WavStream, HonoursAKnownLengthAndSkipsUnknownChunks) {
  n_proxy::t_SampleLayout layout{16, SampleKind::kInteger};
  // With length 0 the header ends in the data chunk's id and length; those 8 bytes are cut off so
  // a LIST chunk can go before a new data chunk.
  auto header = n_proxy::StreamingWavHeader(1, 8000, layout, 0);
  // Replace the unknown data length by 4 bytes (2 samples) and put a chunk before it.
  std::vector<std::uint8_t> stream(header.begin(), header.end() - 8);
  // Length 3 plus one pad byte, since RIFF chunks keep an even size; the reader must skip 4 bytes
  // to land on "data".
  const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  stream.insert(stream.end(), list, list + sizeof list);
  // Declared 4 bytes, 6 present. 0x4000 (16384) reads as 0.5 and 0xC000 (-16384) as -0.5. With the
  // length ignored, 0x2211 becomes a third sample.
  const std::uint8_t data[] = {'d', 'a', 't', 'a', 4, 0, 0, 0, 0, 0x40, 0, 0xC0, 0x11, 0x22};
  stream.insert(stream.end(), data, data + sizeof data);
  for (bool ignoreLength : {false, true}) {
    std::size_t at = 0;
    n_aac::t_WavReader reader(ReaderOver(stream, at));
    std::string error;
    ASSERT_TRUE(reader.ReadHeader(ignoreLength, error)) << error;
    std::vector<std::vector<float>> planes;
    EXPECT_EQ(reader.ReadFloat(10, planes), ignoreLength ? 3u : 2u);
    EXPECT_FLOAT_EQ(planes[0][0], 0.5f);
    EXPECT_FLOAT_EQ(planes[0][1], -0.5f);
  }
  // The wrong form id "RIFX" is refused by ReadHeader.
  std::vector<std::uint8_t> notWav = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::size_t at = 0;
  n_aac::t_WavReader reader(ReaderOver(notWav, at));
  std::string error;
  EXPECT_FALSE(reader.ReadHeader(false, error));
}

// Rows name the arguments, acceptance, and the expected rate mode and -ignorelength flag. Quality
// above 1.0, a non-number, a negative bitrate, -he, -hev2, an unknown switch, or a missing or
// valueless -of are each refused with a message.
TEST(AacCommandLine, ParsesThePresetOptionsAndRefusesTheRest) {
  using R = n_aac::t_AacOptions::t_Rate;
  struct Case {
    std::vector<std::string> args;
    bool ok;
    R rate;
    double q;
    std::uint32_t br;
    bool ignore;
  } cases[] = {
      {{"-q", "0.5", "-if", "-", "-of", "a.aac"}, true, R::kQuality, 0.5, 0, false},
      {{"-br", "60000", "-if", "-", "-of", "a.aac"}, true, R::kAverage, 0.5, 60000, false},
      {{"-cbr", "96000", "-lc", "-ignorelength", "-if", "x.wav", "-of", "a.aac"},
       true,
       R::kConstant,
       0.5,
       96000,
       true},
      {{"-q", "1.0", "-if", "-", "-of", "a.aac"}, true, R::kQuality, 1.0, 0, false},
      {{"-q", "1.5", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-q", "abc", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-br", "-5", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-he", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-hev2", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-x", "-if", "-", "-of", "a.aac"}, false, R::kQuality, 0, 0, false},
      {{"-if", "-"}, false, R::kQuality, 0, 0, false},
      {{"-if", "-", "-of"}, false, R::kQuality, 0, 0, false},
  };
  for (const auto& c : cases) {
    n_aac::t_AacOptions o;
    std::string error;
    ASSERT_EQ(n_aac::ParseAacOptions(c.args, o, error), c.ok) << c.args[0] << " " << error;
    // A refused row is checked only for its message.
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(o.rate, c.rate);
    if (c.rate == R::kQuality) {
      EXPECT_DOUBLE_EQ(o.quality, c.q);
    } else {
      EXPECT_EQ(o.bitrate, c.br);
    }
    EXPECT_EQ(o.ignoreLength, c.ignore);
  }
  // Two channels at 0.5 and one at 1.0 both give 160000; two at 0.0 give 32000, and six at 0.25
  // give 240000.
  EXPECT_EQ(n_aac::QualityBitrate(0.5, 2), 160000u);
  EXPECT_EQ(n_aac::QualityBitrate(1.0, 1), 160000u);
  EXPECT_EQ(n_aac::QualityBitrate(0.0, 2), 32000u);
  EXPECT_EQ(n_aac::QualityBitrate(0.25, 6), 240000u);
}

// FormatGaplessTag writes a leading space and four hex fields: a zero field, priming and padding
// as 8 digits each, and the sample count as 16. ParseGaplessTag reads them back, so 1024 priming
// travels as 00000400.
TEST(GaplessTag, ReadsWhatTheEncoderWritesAndTheCommonSpellings) {
  n_tools::t_GaplessInfo written{1024, 512, 192000};
  n_tools::t_GaplessInfo read;
  ASSERT_TRUE(n_tools::ParseGaplessTag(n_tools::FormatGaplessTag(written), read));
  EXPECT_EQ(read.priming, 1024u);
  EXPECT_EQ(read.padding, 512u);
  EXPECT_EQ(read.samples, 192000u);
  // The hex is upper case, as other encoders write it; lower case is read too.
  EXPECT_EQ(n_tools::FormatGaplessTag({0x840, 0x1CA, 0x3F31F6}).substr(0, 44),
            " 00000000 00000840 000001CA 00000000003F31F6");
  ASSERT_TRUE(n_tools::ParseGaplessTag(" 00000000 00000840 000001ca 00000000003f31f6", read));
  EXPECT_EQ(read.priming, 0x840u);
  EXPECT_EQ(read.padding, 0x1CAu);
  EXPECT_EQ(read.samples, 0x3F31F6u);
  // Refused: empty text, only three fields, a non-hex digit, a nine-digit field and a sample count
  // of 0.
  for (const char* bad :
       {"", " 00000000 00000840 000001CA", " 00000000 0000084G 000001CA 0000000000000001",
        " 00000000 100000840 000001CA 0000000000000001",
        " 00000000 00000840 000001CA 0000000000000000"}) {
    n_tools::t_GaplessInfo untouched{1, 2, 3};
    EXPECT_FALSE(n_tools::ParseGaplessTag(bad, untouched)) << '"' << bad << '"';
    EXPECT_EQ(untouched.samples, 3u) << "a refused tag leaves the info as it was";
  }
}

// The origin is the video start unless the audio starts earlier; then it moves back by whole
// frames only. For video at 1,079,000 and audio at 1,000,000 the gap is 79,000 µs: one 40,000 µs
// frame and 39,000 left over. So the origin is 1,039,000, and the first 39,000 µs of audio are
// cut.
TEST(ProxyTimeline, OriginFollowsTheVideoGridAndReachesBackForEarlyAudio) {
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
    // kNone marks an unknown start. Either side alone decides the origin, and with both unknown
    // the result stays kNone.
    EXPECT_EQ(n_proxy::TimelineOrigin(c.video, c.audio, kFrame), c.origin) << c.why;
  }
}

// The guess stands unless it is more than 1.5 times the average. 30 against 20 is exactly 1.5 and
// kept, and 60 against 41 is about 1.46 and kept. 60 against 39 is about 1.54, so the guess is
// replaced. A zero rational on either side leaves the other one in charge.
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

// At 48000 samples per second, 14400 samples is 0.3 s and the slack of 96 is 2 ms. 62400 against
// 48000 written is 14400 ahead, beyond the slack, so that much silence is asked for. 48048 is only
// 48 ahead and is left alone. 47000 is 1000 behind, so 1000 samples are cut. With a slack of 0,
// any offset counts.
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

// The code travels to the muxer's command line: only plain ISO 639-2 letters are kept.
TEST(ProxyStreamNotes, LanguageCodesArePlainLettersOrNothing) {
  struct Case {
    const char* tag;
    const char* code;
  } cases[] = {{"eng", "eng"}, {"DEU", "deu"}, {"und", ""},    {"en", ""},    {"engl", ""},
               {"e g", ""},    {"d\"u", ""},   {"\xe9ng", ""}, {nullptr, ""}, {"", ""}};
  for (const Case& c : cases) {
    // The array starts filled with 'x', so the checks show the fourth byte set to 0 in every case,
    // refused tags included.
    char code[4] = {'x', 'x', 'x', 'x'};
    n_proxy::CopyLanguage(c.tag, code);
    EXPECT_EQ(code[3], '\0') << (c.tag ? c.tag : "(none)");
    // Upper case is lowered. "und", two or four letters, a space, a quote, a non-ASCII byte, null
    // and an empty tag all leave an empty code.
    EXPECT_STREQ(code, c.code) << (c.tag ? c.tag : "(none)");
  }
}

// Times are in microseconds. 400,000 missing of 4,000,000 is under half a second and passes. Of a
// 7,200 s film, 50 s missing is about 0.7 % and passes, while 200 s, about 2.8 %, counts as cut
// short. An unknown side, or reading more than was declared, is not cut short.
TEST(ProxyStreamNotes, ASourceIsCutShortOnlyWhenClearlyLessThanDeclaredCanBeRead) {
  struct Case {
    std::int64_t declared, read;
    bool cutShort;
  } cases[] = {
      {4000000, 1860000, true},         // half a download
      {4020000, 4000000, false},        // the audio ends a little before the pictures
      {4000000, 3600000, false},        // under half a second missing
      {7200000000, 7150000000, false},  // under 1 % of a long film
      {7200000000, 7000000000, true},
      {INT64_MIN, 1000000, false},  // the container declares nothing
      {4000000, INT64_MIN, false},  // nothing was read: the probe finds no stream instead
      {4000000, 4100000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(n_proxy::SeemsCutShort(c.declared, c.read), c.cutShort)
        << c.declared << " " << c.read;
  }
}

TEST(MuxCommandLine, SplitsTheRateFromThePath) {
  n_mux::t_MuxOptions o;
  std::string error;
  ASSERT_TRUE(
      n_mux::ParseMuxOptions({"--optimize-pd", "-i", "/t/TEMP Kivo Encoder/v0.264?fps=30000/1001",
                              "-i", "/t/v?1.hevc?fps=25/1", "-i", "/t/a0.aac", "-o", "/t/out.mp4"},
                             o, error))
      << error;
  ASSERT_EQ(o.inputs.size(), 3u);
  // "--optimize-pd" sets indexFirst and adds no input.
  EXPECT_TRUE(o.indexFirst);
  EXPECT_EQ(o.inputs[0].path, "/t/TEMP Kivo Encoder/v0.264");
  EXPECT_EQ(o.inputs[0].fpsNumerator, 30000u);
  EXPECT_EQ(o.inputs[0].fpsDenominator, 1001u);
  // Only the "?" that opens "fps=" splits the argument, so "v?1" keeps its "?".
  EXPECT_EQ(o.inputs[1].path, "/t/v?1.hevc");
  EXPECT_EQ(o.inputs[1].fpsNumerator, 25u);
  EXPECT_EQ(o.inputs[2].path, "/t/a0.aac");
  // With no rate given the numerator stays 0; the audio input also gets no language and no default
  // flag.
  EXPECT_EQ(o.inputs[2].fpsNumerator, 0u);
  EXPECT_EQ(o.inputs[2].language, "");
  EXPECT_FALSE(o.inputs[2].defaultTrack);
  EXPECT_EQ(o.output, "/t/out.mp4");
  // An audio track's language and default flag; a "?" that opens no option is the name's.
  struct Track {
    const char* argument;
    const char* path;
    const char* language;
    bool defaultTrack;
  } tracks[] = {{"/t/a1.aac?lang=deu&default=1", "/t/a1.aac", "deu", true},
                {"/t/a1.aac?default=1&lang=eng", "/t/a1.aac", "eng", true},
                {"/t/a1.aac?lang=jpn", "/t/a1.aac", "jpn", false},
                {"/t/what?lang.aac", "/t/what?lang.aac", "", false},
                {"/t/a?b.aac?default=0", "/t/a?b.aac", "", false}};
  // ParseMuxInput reads one argument on its own, and the first two rows show that "lang" and
  // "default" may come in either order.
  for (const Track& t : tracks) {
    n_mux::t_MuxInput input;
    ASSERT_TRUE(n_mux::ParseMuxInput(t.argument, input, error)) << t.argument << ": " << error;
    EXPECT_EQ(input.path, t.path) << t.argument;
    EXPECT_EQ(input.language, t.language) << t.argument;
    EXPECT_EQ(input.defaultTrack, t.defaultTrack) << t.argument;
  }
  // Refused: upper-case or two-letter languages, default=2, a trailing "&", an unknown key, rates
  // of 0/1, "x" or "30/", an empty path, a missing "-o" or "-i", the unknown "--fast", and "-i"
  // without a value.
  const std::vector<std::vector<std::string>> bad = {
      {"-i", "a.aac?lang=DEU", "-o", "x.mp4"},
      {"-i", "a.aac?lang=de", "-o", "x.mp4"},
      {"-i", "a.aac?default=2", "-o", "x.mp4"},
      {"-i", "a.aac?lang=deu&", "-o", "x.mp4"},
      {"-i", "a.aac?lang=deu&title=x", "-o", "x.mp4"},
      {"-i", "a.264?fps=0/1", "-o", "x.mp4"},
      {"-i", "a.264?fps=x", "-o", "x.mp4"},
      {"-i", "a.264?fps=30/", "-o", "x.mp4"},
      {"-i", "?fps=25/1", "-o", "x.mp4"},
      {"-i", "a.264"},
      {"-o", "x.mp4"},
      {"-i", "a.264", "-o", "x.mp4", "--fast"},
      {"-i"},
  };
  for (const auto& args : bad) {
    n_mux::t_MuxOptions r;
    EXPECT_FALSE(n_mux::ParseMuxOptions(args, r, error)) << args[0] << " " << args[1];
  }
}

// pts must equal the display list, and dts must rise by one and never pass pts. In I P B B P B B,
// position 2 is shown at slot 1, so dts must start one earlier than 0, which is a delay of 1. In
// the pyramid case position 3 is shown at slot 1, which is a delay of 2.
TEST(MuxPictureTimes, DecodingNeverFollowsPresentation) {
  struct Case {
    std::vector<std::int64_t> display;
    std::int64_t delay;
  } cases[] = {
      {{0, 1, 2, 3}, 0},
      {{0, 3, 1, 2, 6, 4, 5}, 1},        // I P B B P B B
      {{0, 4, 2, 1, 3, 8, 6, 5, 7}, 2},  // pyramid B-frames
  };
  for (const auto& c : cases) {
    n_mux::t_PictureTimes t;
    ASSERT_TRUE(n_mux::PictureTimesFromDisplayOrder(c.display, t));
    EXPECT_EQ(t.delay, c.delay);
    EXPECT_EQ(t.pts, c.display);
    for (std::size_t i = 0; i < c.display.size(); ++i) {
      EXPECT_LE(t.dts[i], t.pts[i]);
      if (i > 0) {
        EXPECT_EQ(t.dts[i], t.dts[i - 1] + 1);
      }
    }
  }
  // {0, 0, 1} repeats slot 0, {0, 3, 1} skips slot 2, and {-1, 0} starts below zero; each is
  // refused.
  n_mux::t_PictureTimes t;
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({0, 0, 1}, t));
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({0, 3, 1}, t));
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({-1, 0}, t));
}

// Counts rank within each IDR period, and periods follow in decoding order. In the open GOP the
// counts 0, 8, 12, 10 run on without a restart and rank as 0, 1, 3, 2. The IDR's leading pictures
// at -4 and -2 fall between the first period and that IDR, giving 0, 1, 4, 2, 3.
TEST(MuxPictureTimes, DisplayOrderFromOrderCounts) {
  using C = n_mux::t_PictureCount;
  struct Case {
    const char* name;
    std::vector<C> counts;
    std::vector<std::int64_t> display;
  } cases[] = {
      {"I P B B", {{0, true}, {6, false}, {2, false}, {4, false}}, {0, 3, 1, 2}},
      {"two IDR periods",
       {{0, true}, {4, false}, {2, false}, {0, true}, {2, false}},
       {0, 2, 1, 3, 4}},
      {"open GOP: counts run on", {{0, true}, {8, false}, {12, false}, {10, false}}, {0, 1, 3, 2}},
      {"leading pictures of an IDR",
       {{0, true}, {2, false}, {0, true}, {-4, false}, {-2, false}},
       {0, 1, 4, 2, 3}},
      {"IDR pictures only", {{0, true}, {0, true}, {0, true}}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> display;
    ASSERT_TRUE(n_mux::DisplayOrderFromCounts(c.counts, display)) << c.name;
    EXPECT_EQ(display, c.display) << c.name;
  }
  std::vector<std::int64_t> display;
  EXPECT_FALSE(n_mux::DisplayOrderFromCounts({{0, true}, {2, false}, {2, false}}, display))
      << "two pictures of one period at the same count";
}

// The type is read from the byte after each start code: the low five bits for H.264, so 0x65 is 5,
// and bits 1 to 6 for HEVC, so 0x26 is 19, 0x28 is 20, 0x20 is 16 and 0x2A is 21. A bare start
// code restarts nothing.
TEST(MuxPictureTimes, OrderCountRestartsOnlyAtIdrAndBlaPictures) {
  struct Case {
    std::vector<std::uint8_t> unit;
    bool hevc, restarts;
  } cases[] = {
      {{0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88},
       false,
       true},                                                       // SPS PPS IDR
      {{0, 0, 1, 0x41, 0x9A, 0x05}, false, false},                  // non-IDR slice
      {{0, 0, 1, 0x06, 0x05, 0, 0, 1, 0x01, 0x9E}, false, false},   // SEI, B slice
      {{0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x26, 0x01}, true, true},  // VPS, IDR_W_RADL
      {{0, 0, 1, 0x28, 0x01}, true, true},                          // IDR_N_LP
      {{0, 0, 1, 0x20, 0x01}, true, true},                          // BLA_W_LP
      {{0, 0, 1, 0x2A, 0x01}, true, false},                         // CRA
      {{0, 0, 1, 0x02, 0x01}, true, false},                         // TRAIL_R
      {{0, 0, 1}, false, false},                                    // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n_mux::RestartsOrderCount(c.unit.data(), c.unit.size(), c.hevc), c.restarts)
        << static_cast<int>(c.unit.size()) << " bytes, hevc " << c.hevc;
  }
}

// EncoderArguments keeps the arguments in order, swaps a NUL value after "-o" for DiscardDevice(),
// and appends "--output-depth" with the slot's depth; with no arguments only that pair remains.
TEST(EncoderEntry, PassesArgumentsThroughAndAddsTheSlotDepth) {
  auto args = n_encoder::EncoderArguments(
      {"--preset", "slow", "--pass", "1", "--stats", "/t/srs.stats", "-o", "NUL", "-"}, "10");
  const std::vector<std::string> expected = {
      "--preset", "slow",           "--pass", "1",
      "--stats",  "/t/srs.stats",   "-o",     n_encoder::DiscardDevice(),
      "-",        "--output-depth", "10"};
  EXPECT_EQ(args, expected);
  // Only an output named NUL is the discard device; a file called NUL elsewhere stays.
  auto kept = n_encoder::EncoderArguments({"--stats", "NUL", "-o", "/t/v0.264", "-"}, "8");
  const std::vector<std::string> same = {"--stats",        "NUL", "-o", "/t/v0.264", "-",
                                         "--output-depth", "8"};
  EXPECT_EQ(kept, same);
  EXPECT_EQ(n_encoder::EncoderArguments({}, "8"),
            (std::vector<std::string>{"--output-depth", "8"}));
}  // A 3x2 plane of 2-byte samples turned each way, read back row by row.
// A 90-degree turn gives a plane 2 samples wide whose rows read 4 1, 5 2, 6 3; 270 degrees gives 3
// 6, 2 5, 1 4. The output row is width * 2 bytes, since samples are 2 bytes each.
TEST(PictureTurn, QuarterTurnsMoveEverySampleClockwise) {
  const std::uint16_t plane[2][3] = {{1, 2, 3}, {4, 5, 6}};
  const struct {
    int degrees, width;
    std::vector<std::uint16_t> rows;
  } cases[] = {
      {90, 2, {4, 1, 5, 2, 6, 3}}, {180, 3, {6, 5, 4, 3, 2, 1}}, {270, 2, {3, 6, 2, 5, 1, 4}}};
  for (const auto& c : cases) {
    std::vector<std::uint16_t> turned(6);
    n_proxy::TurnPlane(reinterpret_cast<const std::uint8_t*>(plane), 6, 3, 2, 2, c.degrees,
                       reinterpret_cast<std::uint8_t*>(turned.data()), c.width * 2);
    EXPECT_EQ(turned, c.rows) << c.degrees;
  }
  const std::uint8_t wide[2][4] = {{0, 255, 10, 13}, {7, 7, 200, 100}};
  std::uint8_t halved[2][2] = {};
  // Each output sample is the mean of two neighbours, with halves rounded up: (0 + 255) / 2 gives
  // 128, (10 + 13) / 2 gives 12, and (200 + 100) / 2 gives 150.
  n_proxy::HalveWidth(&wide[0][0], 4, 4, 2, 1, &halved[0][0], 2);
  EXPECT_EQ(std::vector<int>({halved[0][0], halved[0][1], halved[1][0], halved[1][1]}),
            std::vector<int>({128, 12, 7, 150}));
}
