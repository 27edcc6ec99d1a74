// The WAV stream between the proxy and the AAC encoder, read by the encoder's reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bundle/neroaac/wav_reader.h"
#include "bundle/zizivav/media_formats.h"
#include "tests/bundle/tool_bytes.h"

using namespace n_pov;
using n_test::ReaderOver;

// What the proxy writes, the AAC encoder must read back: same format, same samples.
TEST(WavStream, ProxyOutputReadsBackInTheEncoder) {
  // rawBits goes to SampleLayoutFor: S32 with 24 there comes out as 24-bit samples, while S32P
  // with 0 stays at 32.
  struct t_Case {
    AVSampleFormat fmt;
    int rawBits;
    int channels;
    std::uint8_t bits;
    t_SampleKind kind;
  } cases[] = {
      {AV_SAMPLE_FMT_U8, 0, 1, 8, t_SampleKind::kInteger},
      {AV_SAMPLE_FMT_S16P, 0, 2, 16, t_SampleKind::kInteger},
      {AV_SAMPLE_FMT_S32, 24, 2, 24, t_SampleKind::kInteger},
      {AV_SAMPLE_FMT_S32P, 0, 3, 32, t_SampleKind::kInteger},
      {AV_SAMPLE_FMT_FLTP, 0, 6, 32, t_SampleKind::kFloat},
      {AV_SAMPLE_FMT_DBL, 0, 2, 32, t_SampleKind::kFloat},
      {AV_SAMPLE_FMT_S64P, 0, 1, 32, t_SampleKind::kInteger},
  };
  // The rows also show that DBL is written as 32-bit float and S64P as 32-bit integer, so 64-bit
  // samples leave narrower than they came in.
  for (const auto& c : cases) {
    auto layout = n_proxy::SampleLayoutFor(c.fmt, c.rawBits);
    ASSERT_EQ(layout.bitsPerSample, c.bits) << av_get_sample_fmt_name(c.fmt);
    ASSERT_EQ(layout.sampleKind, c.kind);
    // Samples at -1/2 and +1/4 of full scale in every channel, in the decoder's format.
    const int count = 3;
    const int bytes = av_get_bytes_per_sample(c.fmt);
    const bool planar = av_sample_fmt_is_planar(c.fmt);
    // Planar formats get one buffer per channel and packed formats a single buffer;
    // InterleaveSamples receives one pointer per buffer.
    std::vector<std::vector<std::uint8_t>> buffers(
        planar ? c.channels : 1,
        std::vector<std::uint8_t>(static_cast<std::size_t>(count * c.channels * bytes)));
    // A planar sample sits at i * bytes in its channel's buffer, a packed one at (i * channels +
    // ch) * bytes. For stereo S32, sample 1 of channel 1 is at byte 12.
    auto put = [&](int i, int ch, double v) {
      std::uint8_t* to = planar ? buffers[ch].data() + i * bytes
                                : buffers[0].data() + (i * c.channels + ch) * bytes;
      // av_get_packed_sample_fmt maps each planar format to its packed twin, so one case serves
      // both S16 and S16P; the default case writes the double as it is, for DBL.
      switch (av_get_packed_sample_fmt(c.fmt)) {
        // U8 is offset binary around 128: -0.5 becomes 64 and 0.25 becomes 160.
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
    // The last argument 0 leaves the data length unknown, as in a stream written while decoding.
    // The samples are appended straight after the header.
    std::vector<std::uint8_t> stream = n_proxy::StreamingWavHeader(c.channels, 44100, layout, 0);
    n_proxy::InterleaveSamples(channels.data(), c.fmt, c.channels, count, layout, stream);

    std::size_t at = 0;
    n_aac::t_WavReader reader(ReaderOver(stream, at));
    std::string error;
    // false means a length given in the header is honoured.
    ASSERT_TRUE(reader.ReadHeader(false, error)) << error;
    EXPECT_EQ(reader.Format().channels, c.channels);
    EXPECT_EQ(reader.Format().sampleRate, 44100);
    EXPECT_EQ(reader.Format().bitsPerSample, c.bits);
    EXPECT_EQ(reader.Format().isFloat, c.kind == t_SampleKind::kFloat);
    std::vector<std::vector<float>> planes;
    ASSERT_EQ(reader.ReadFloat(100, planes), static_cast<std::size_t>(count))
        << av_get_sample_fmt_name(c.fmt);
    for (int ch = 0; ch < c.channels; ++ch) {
      for (int i = 0; i < count; ++i) {
        // A tolerance of 1/128 covers the coarsest row, U8, whose step is 1/128.
        EXPECT_NEAR(planes[ch][i], values[i], 1.0 / 128) << av_get_sample_fmt_name(c.fmt);
      }
    }
    // Once every byte is used, the reader over the vector returns 0, so a second read yields no
    // samples.
    EXPECT_EQ(reader.ReadFloat(100, planes), 0u);
  }
}

TEST(WavStream, HonoursAKnownLengthAndSkipsUnknownChunks) {
  n_proxy::t_SampleLayout layout{16, t_SampleKind::kInteger};
  // With length 0 the header ends in the data chunk's id and length; the next line drops those 8
  // bytes so a chunk can be put in front of a new data chunk.
  auto header = n_proxy::StreamingWavHeader(1, 8000, layout, 0);
  // Replace the unknown data length by 4 bytes (2 samples) and put a chunk before it.
  std::vector<std::uint8_t> stream(header.begin(), header.end() - 8);
  // RIFF pads an odd-length chunk to an even size, so the LIST chunk of length 3 is followed by
  // one pad byte, and the reader has to skip 4 bytes to reach "data".
  const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  stream.insert(stream.end(), list, list + sizeof list);
  // The data chunk declares 4 bytes, but 6 follow. 0x4000 is 16384, read as 0.5, and 0xC000 is
  // -16384, read as -0.5. 0x2211 is a third sample that is read only when the length is ignored.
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
  // "RIFX" in place of "RIFF" is refused.
  std::vector<std::uint8_t> notWav = {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::size_t at = 0;
  n_aac::t_WavReader reader(ReaderOver(notWav, at));
  std::string error;
  EXPECT_FALSE(reader.ReadHeader(false, error));
}
