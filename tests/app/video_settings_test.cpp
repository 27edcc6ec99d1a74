// Output size, standard and bitrate for one source under one preset, with the exact
// integer and single-precision arithmetic the worked values depend on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/configuration.h"
#include "app/video_settings.h"
#include "tests/support/streams.h"

namespace n_pov {
namespace {

struct t_SizeCase {
  std::uint32_t width, height, maxWidth, maxHeight, alignX, alignY;
  std::uint32_t outWidth, outHeight;
  bool changed;
};

TEST(VideoSettings, FitOutputSizeScalesDownAndRoundsToTheAlignment) {
  const t_SizeCase cases[] = {
      {1920, 1080, 1280, 960, 2, 2, 1280, 720, true},  // the width decides (1500 > 1125)
      {720, 576, 480, 360, 2, 2, 450, 360, true},      // the height decides (1500 <= 1600)
      {1000, 562, 480, 360, 2, 2, 480, 270, true},     // 539 half-pixels round to 540
      {640, 480, 1280, 960, 2, 2, 640, 480, false},    // no limit applies
      {1280, 960, 1280, 960, 2, 2, 1280, 960, false},  // exactly the limit: not scaled
      {721, 481, 0, 0, 2, 2, 722, 482, true},          // no limits: only rounded
      {721, 481, 0, 0, 2, 1, 722, 481, true},          // 4:2:2 rounds the width only
      {721, 481, 0, 0, 1, 1, 721, 481, false},         // 4:4:4 never rounds
      {1920, 1080, 1280, 0, 2, 2, 1280, 720, true},    // only a width limit
      {1920, 1080, 0, 360, 2, 2, 640, 360, true},      // only a height limit
      {640, 480, 640, 480, 2, 2, 640, 480, false},     // a tie needs both to limit
      {800, 600, 400, 300, 2, 2, 400, 300, true},      // equal ratios: the height decides
      {1656, 931, 1280, 720, 1, 1, 1281, 720, true},   // a truncated tie: the height decides
      {1, 1, 0, 0, 2, 2, 2, 2, true},                  // never rounds down to 0
      {3, 3, 0, 0, 2, 2, 4, 4, true},                  // a half rounds up
  };
  for (const t_SizeCase& c : cases) {
    const t_FittedSize size =
        FitOutputSize(c.width, c.height, c.maxWidth, c.maxHeight, c.alignX, c.alignY);
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                              std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight) +
                              " align " + std::to_string(c.alignX) + "," + std::to_string(c.alignY);
    EXPECT_EQ(size.width, c.outWidth) << label;
    EXPECT_EQ(size.height, c.outHeight) << label;
    EXPECT_EQ(size.changed, c.changed) << label;
  }
}

TEST(VideoSettings, AbsurdSizesDoNotFault) {
  // Sizes whose doubling wraps in 32 bits must give some size, not a division by zero.
  const std::uint32_t huge = 0x80000000u;
  FitOutputSize(huge, 0, 1280, 960, 2, 2);
  FitOutputSize(0, huge, 1280, 960, 2, 2);
  FitOutputSize(huge, huge, 1, 1, 2, 2);
  FitOutputSize(0, 0, 1280, 960, 1, 1);
  const t_FittedSize zero = FitOutputSize(0, 0, 0, 0, 2, 2);  // nothing to round: stays as it came
  EXPECT_EQ(zero.width, 0u);
  EXPECT_EQ(zero.height, 0u);
}

TEST(VideoSettings, ScaleBitrateExamples) {
  const struct {
    std::uint32_t width, height, fps, base, max, bitrate;
  } cases[] = {
      {1280, 720, 23, 1500, 0, 3808},    {1280, 720, 25, 1500, 0, 3975},
      {720, 576, 25, 1500, 0, 2052},     {450, 360, 25, 1500, 0, 858},
      {1280, 720, 23, 1500, 3500, 3500}, {640, 480, 23, 1500, 0, 1500},
      {640, 480, 23, 0, 5000, 0},        {1280, 720, 23, 1500, 3808, 3808},
      {1280, 720, 23, 1500, 3809, 3808},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleBitrate(c.width, c.height, c.fps, c.base, c.max), c.bitrate)
        << c.width << "x" << c.height << " at " << c.fps << " base " << c.base << " max " << c.max;
  }
  // A rate beyond 32 bits saturates instead of converting an out-of-range float.
  EXPECT_EQ(ScaleBitrate(640, 480, 23, 4294967295u, 0), 4294967295u);
  EXPECT_EQ(ScaleBitrate(640, 480, 23, 4294967295u, 7), 7u);
}

Preset PresetWith(std::uint32_t maxWidth, std::uint32_t maxHeight, std::uint8_t subsampling,
                  std::int8_t standard, std::uint32_t baseBitrate, std::uint32_t maxBitrate) {
  Preset preset;
  preset.bitDepth = 10;
  preset.colorSpace = kColourYCbCr;
  preset.subsampling = static_cast<t_Subsampling>(subsampling);
  preset.standard = static_cast<t_ColourStandard>(standard);  // also codes no preset reader makes
  preset.inputRange = kRangePc;
  preset.outputRange = kRangeTv;
  preset.resizeMethod = t_ResizeMethod::kLanczos;
  preset.maxWidth = maxWidth;
  preset.maxHeight = maxHeight;
  preset.baseBitrate = baseBitrate;
  preset.maxBitrate = maxBitrate;
  return preset;
}

// Of a stream, only its size and rate reach the settings.
VideoStreamInfo Stream(std::uint32_t width, std::uint32_t height, std::uint32_t numerator,
                       std::uint32_t denominator) {
  return n_test::t_VideoStream().Size(width, height).Rate(numerator, denominator);
}

TEST(VideoSettings, FreshRecordHoldsTheUnsetValues) {
  const VideoSettings fresh;
  EXPECT_EQ(fresh.outputWidth, 0u);
  EXPECT_EQ(fresh.bitDepth, 8);
  EXPECT_EQ(static_cast<std::uint8_t>(fresh.standard), 255);  // the byte the proxy would get
  EXPECT_EQ(fresh.resizeMethod, static_cast<t_ResizeMethod>(kNotDerived));
  EXPECT_EQ(fresh.bitrate, 0u);
}

TEST(VideoSettings, DeriveCopiesColourFieldsAndResolvesTheStandard) {
  const VideoSettings s = DeriveVideoSettings(Stream(1920, 1080, 24000, 1001),
                                              PresetWith(1280, 960, 2, -1, 1500, 3500));
  EXPECT_EQ(s.outputWidth, 1280u);
  EXPECT_EQ(s.outputHeight, 720u);
  EXPECT_EQ(s.bitDepth, 10);
  EXPECT_EQ(s.colorSpace, 1);
  EXPECT_EQ(s.subsampling, 2);
  EXPECT_EQ(s.standard, 1);  // 1280 >= 1270
  EXPECT_EQ(s.inputRange, 1);
  EXPECT_EQ(s.outputRange, 0);
  EXPECT_EQ(s.resizeMethod, t_ResizeMethod::kLanczos);
  EXPECT_EQ(s.bitrate, 3500u);  // 23.976 counts as 23: 3808, capped

  const struct {
    std::uint32_t width;
    std::int8_t standard;
    std::uint8_t resolved;
  } standards[] = {{1270, -1, 1}, {1268, -1, 0}, {1268, 1, 1},
                   {1920, 0, 0},  {1920, 7, 1},  {100, 7, 0}};
  for (const auto& c : standards) {
    EXPECT_EQ(
        DeriveVideoSettings(Stream(c.width, 720, 25, 1), PresetWith(0, 0, 0, c.standard, 0, 0))
            .standard,
        c.resolved)
        << c.width << " standard " << static_cast<int>(c.standard);
  }
}

// The engine sends the block part of its settings as it stands; these are the bytes the
// proxy's reader takes apart (sizes little-endian, then one byte per code, then padding).
TEST(VideoSettings, TheBlockPartTravelsInTheProxysByteOrder) {
  const VideoSettings fresh;
  const VideoSettings derived = DeriveVideoSettings(Stream(1920, 1080, 24000, 1001),
                                                    PresetWith(1280, 960, 2, -1, 1500, 3500));
  const struct {
    const VideoSettings* settings;
    std::uint8_t bytes[16];
  } cases[] = {
      {&fresh, {0, 0, 0, 0, 0, 0, 0, 0, 8, 255, 255, 255, 255, 255, 255, 0}},
      {&derived, {0x00, 0x05, 0, 0, 0xD0, 0x02, 0, 0, 10, 1, 2, 1, 1, 0, 5, 0}},
  };
  for (const auto& c : cases) {
    const t_VideoSettingsBlock& block = *c.settings;
    std::uint8_t sent[sizeof(t_VideoSettingsBlock)];
    std::memcpy(sent, &block, sizeof sent);
    EXPECT_EQ(std::vector<std::uint8_t>(sent, sent + sizeof sent),
              std::vector<std::uint8_t>(c.bytes, c.bytes + 16));
  }
  EXPECT_EQ(derived.bitrate, 3500u);  // stays with the program
}

TEST(VideoSettings, DeriveAlignsBySubsamplingAndScalesTheBitrate) {
  const struct {
    std::uint8_t subsampling;
    std::uint32_t width, height;
  } alignments[] = {{0, 721, 481}, {1, 722, 481}, {2, 722, 482}};
  for (const auto& c : alignments) {
    const VideoSettings s =
        DeriveVideoSettings(Stream(721, 481, 25, 1), PresetWith(0, 0, c.subsampling, -1, 0, 0));
    EXPECT_EQ(s.outputWidth, c.width) << static_cast<int>(c.subsampling);
    EXPECT_EQ(s.outputHeight, c.height) << static_cast<int>(c.subsampling);
  }
  // No base bitrate: none, whatever the cap.
  EXPECT_EQ(DeriveVideoSettings(Stream(1280, 720, 25, 1), PresetWith(0, 0, 2, -1, 0, 5000)).bitrate,
            0u);
  // 720x576 at 25 within 480x360 gives 450x360 and 858.
  EXPECT_EQ(
      DeriveVideoSettings(Stream(720, 576, 25, 1), PresetWith(480, 360, 2, -1, 1500, 0)).bitrate,
      858u);
  // 29.97 counts as 29 whole frames, f = 1.25: the same as 29/1.
  EXPECT_EQ(
      DeriveVideoSettings(Stream(1280, 720, 30000, 1001), PresetWith(0, 0, 2, -1, 1500, 0)).bitrate,
      ScaleBitrate(1280, 720, 29, 1500, 0));
  EXPECT_NE(ScaleBitrate(1280, 720, 29, 1500, 0), ScaleBitrate(1280, 720, 30, 1500, 0));
}

// The limits hold the picture as shown: turned upright, pixels at their shape. Square
// upright pictures fit exactly as before; others keep their pixel shape.
TEST(VideoSettings, TheLimitsHoldThePictureAsShown) {
  const struct {
    const char* what;
    std::uint32_t width, height, sarNum, sarDen;
    std::uint16_t rotation;
    std::uint32_t maxWidth, maxHeight;
    std::uint32_t outWidth, outHeight;
  } cases[] = {
      {"square, unstated", 1920, 1080, 0, 0, 0, 1280, 960, 1280, 720},
      {"square, stated 1:1", 720, 576, 1, 1, 0, 480, 360, 450, 360},
      {"DV 16:9, within the limits: stored as it is", 720, 576, 64, 45, 0, 1024, 576, 720, 576},
      {"DV 16:9, shown 1024x576 fitted to 640x360", 720, 576, 64, 45, 0, 640, 480, 450, 360},
      {"DV 4:3, shown 768x576: only the shown width exceeds", 720, 576, 16, 15, 0, 720, 0, 676,
       540},
      {"HDV, shown 1920x1080, height decides", 1440, 1080, 4, 3, 0, 1280, 540, 720, 540},
      {"portrait phone: 1920x1080 turned", 1920, 1080, 0, 0, 90, 1280, 720, 406, 720},
      {"turned half way: no swap", 1920, 1080, 0, 0, 180, 1280, 720, 1280, 720},
      {"turned anamorphic: the pixel shape turns too", 720, 576, 64, 45, 270, 360, 1024, 512, 640},
      {"no limits keep any shape", 721, 577, 8, 9, 0, 0, 0, 722, 578},
  };
  for (const auto& c : cases) {
    const VideoStreamInfo stream = n_test::t_VideoStream()
                                       .Size(c.width, c.height)
                                       .Aspect(c.sarNum, c.sarDen)
                                       .Turned(c.rotation);
    const VideoSettings s =
        DeriveVideoSettings(stream, PresetWith(c.maxWidth, c.maxHeight, 2, -1, 0, 0));
    EXPECT_EQ(s.outputWidth, c.outWidth) << c.what;
    EXPECT_EQ(s.outputHeight, c.outHeight) << c.what;
  }
}

// A BT.2020 source is never read through a BT.601/709 matrix, whatever the preset says.
TEST(VideoSettings, ABt2020MatrixOverridesThePresetsStandard) {
  const struct {
    std::uint8_t matrix;
    std::int8_t presetStandard;
    t_ColourStandard standard;
  } cases[] = {{kMatrixBt2020Ncl, 0, kStandardBt2020},
               {kMatrixBt2020Cl, -1, kStandardBt2020},
               {kColourNotStated, -1, kStandardBt709},
               {1, 0, kStandardBt601}};
  for (const auto& c : cases) {
    VideoStreamInfo stream = n_test::t_VideoStream().Size(1920, 1080);
    stream.colourMatrix = c.matrix;
    EXPECT_EQ(DeriveVideoSettings(stream, PresetWith(0, 0, 2, c.presetStandard, 0, 0)).standard,
              c.standard)
        << int(c.matrix);
  }
}

}  // namespace
}  // namespace n_pov
