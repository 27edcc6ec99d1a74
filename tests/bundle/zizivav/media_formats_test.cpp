// The proxy's raw layouts: frame sizes and formats the encoders read, RGB packing, and the
// classes of decoded pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bundle/zizivav/media_formats.h"
#include "tests/bundle/tool_bytes.h"

using namespace n_pov;
using n_test::Block;

// Each case pairs a settings block with its expected byte count per frame and scaler format.
// Subsampling 2, 1 and 0 map to 4:2:0, 4:2:2 and 4:4:4, and 10-bit samples take two bytes. For
// example, 320x240 at 4:2:0 and 8 bits is 76800 luma bytes plus two quarter-size chroma planes,
// which gives 115200. The odd 241 and 321 sizes are expected to be plain products with no rounding
// of chroma.
TEST(ProxyFormats, FrameSizesMatchTheEncodersInputLayouts) {
  struct t_Case {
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
    // Only the first five Block arguments vary here; the rest stay fixed, so the layout depends on
    // size, depth, colour space and subsampling.
    const t_VideoSettingsBlock s = Block(c.w, c.h, c.depth, c.cs, c.ss, 0, 0, 0, 6);
    auto layout = n_proxy::FrameLayoutFor(s);
    EXPECT_EQ(layout.frameSize, c.size) << c.w << "x" << c.h;
    EXPECT_EQ(layout.scaleFormat, c.fmt);
  }
}

// The planes come in G, B, R order, each holding two 16-bit samples in one 4-byte row. The raw
// uint16 arrays make the expected bytes hold only on a little-endian host.
TEST(ProxyFormats, PacksPlanarGbrIntoRgbWords) {
  const std::uint16_t g[2] = {1, 2}, b[2] = {3, 4}, r[2] = {1023, 6};
  const std::uint8_t* planes[3] = {reinterpret_cast<const std::uint8_t*>(g),
                                   reinterpret_cast<const std::uint8_t*>(b),
                                   reinterpret_cast<const std::uint8_t*>(r)};
  const int strides[3] = {4, 4, 4};
  std::uint8_t out[12];
  n_proxy::PackRgb16(planes, strides, 2, 1, out);
  // Each pixel becomes three little-endian words in R, G, B order: pixel 0 is 1023 (0xFF, 0x03),
  // then 1, then 3; pixel 1 is 6, 2, 4.
  const std::uint8_t expected[12] = {0xFF, 0x03, 1, 0, 3, 0, 6, 0, 2, 0, 4, 0};
  EXPECT_EQ(0, std::memcmp(out, expected, 12));
}

// The bit count is the stored sample width, so 10-bit 4:4:4 reports 16. The 4:1:1, semi-planar
// NV12 and packed YUYV formats are expected to map to the nearest planar subsampling. Palette and
// BGR0 count as RGB, and grey counts as YCbCr 4:4:4.
TEST(ProxyFormats, ClassifiesDecodedPictures) {
  struct t_Case {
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
  // A hardware surface format and the none value have no class, so classification must report
  // failure.
  EXPECT_FALSE(n_proxy::ClassifyPixelFormat(AV_PIX_FMT_VAAPI, k));
  EXPECT_FALSE(n_proxy::ClassifyPixelFormat(AV_PIX_FMT_NONE, k));
}
