// The concrete output size, standard and bitrate for one source under one preset.
// The arithmetic (32-bit products, 64-bit scaling, single-precision rates) is kept
// exactly as it has always been, so the same source gives the same bitrate everywhere.
#include "app/video_settings.h"

#include <cmath>
#include <utility>

namespace n_pov {

namespace {

// Rounds to the nearest multiple of m (halves up), never down to 0.
std::uint32_t AlignNearest(std::uint32_t value, std::uint32_t m) {
  if (m == 0) return value;
  const std::uint32_t r = value % m;
  if (r == 0) return value;
  value -= r;
  if (r >= m / 2 || value == 0) value += m;
  return value;
}

// A zero divisor only comes from a wrapped 32-bit doubling of an absurd size; give 0 (the
// alignment then makes it the smallest allowed size) instead of a division fault.
std::uint32_t Scale(std::uint32_t value, std::uint32_t to, std::uint32_t from) {
  if (from == 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * to / from);
}

// The 32-bit x87 build keeps floats in 80-bit registers between operations; a store
// through a volatile forces the single-precision rounding each step is defined with.
float Single(float value) {
  volatile float stored = value;
  return stored;
}

}  // namespace

t_FittedSize FitOutputSize(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                           std::uint32_t maxWidth, std::uint32_t maxHeight, std::uint32_t alignX,
                           std::uint32_t alignY) {
  // Half-pixel units, so the proportional side rounds to the nearest allowed size.
  const std::uint32_t w = 2 * sourceWidth, h = 2 * sourceHeight;
  const std::uint32_t mw = 2 * maxWidth, mh = 2 * maxHeight;
  std::uint32_t width = w, height = h;

  const bool widthLimits = mw != 0 && mw < w;
  const bool heightLimits = mh != 0 && mh < h;
  if (widthLimits || heightLimits) {
    bool widthDecides;
    if (mw != 0 && mh != 0) {
      const std::uint32_t rw = (w * 1000u) / mw;
      const std::uint32_t rh = (h * 1000u) / mh;
      widthDecides = rw > rh;
    } else {
      widthDecides = mw != 0;
    }
    if (widthDecides) {
      width = mw;
      height = Scale(h, mw, w);
    } else {
      width = Scale(w, mh, h);
      height = mh;
    }
  }

  width = AlignNearest(width, 2 * alignX) / 2;
  height = AlignNearest(height, 2 * alignY) / 2;
  return {width, height, width != sourceWidth || height != sourceHeight};
}

std::uint32_t ScaleBitrate(std::uint32_t width, std::uint32_t height, std::uint32_t framesPerSecond,
                           std::uint32_t baseBitrate, std::uint32_t maxBitrate) {
  if (baseBitrate == 0) return 0;
  const float q =
      Single(Single(static_cast<float>(width * height)) / 307200.0f);  // the area of 640 x 480
  const float f = Single(Single(static_cast<float>(framesPerSecond + 1)) / 24.0f);
  const float a = Single(static_cast<float>(
      std::pow(static_cast<double>(0.92f), static_cast<double>(Single(q - 1.0f)))));
  const float c = Single(static_cast<float>(
      std::pow(static_cast<double>(0.64f), static_cast<double>(Single(f - 1.0f)))));
  const float areaPart = Single(Single(a * q) * Single(static_cast<float>(baseBitrate)));
  const float ratePart = Single(c * f);
  const float rate = Single(areaPart * ratePart);
  // Out-of-range floats have no defined conversion; no real source comes near.
  std::uint32_t result;
  if (!(rate > 0.0f)) {
    result = 0;
  } else if (rate >= 4294967296.0f) {
    result = 0xFFFFFFFFu;
  } else {
    result = static_cast<std::uint32_t>(rate);
  }
  if (maxBitrate != 0 && result > maxBitrate) result = maxBitrate;
  return result;
}

t_UprightPicture UprightPictureOf(const VideoStreamInfo& stream) {
  t_UprightPicture picture{stream.width, stream.height, stream.sarNumerator, stream.sarDenominator};
  if (picture.sarNumerator == 0 || picture.sarDenominator == 0) {
    picture.sarNumerator = picture.sarDenominator = 1;
  }
  if (stream.rotation == 90 || stream.rotation == 270) {
    std::swap(picture.width, picture.height);
    std::swap(picture.sarNumerator, picture.sarDenominator);
  }
  return picture;
}

t_FittedSize FitShownPicture(const t_UprightPicture& picture, std::uint32_t maxWidth,
                             std::uint32_t maxHeight, std::uint32_t alignX, std::uint32_t alignY) {
  if (picture.SquarePixels()) {
    return FitOutputSize(picture.width, picture.height, maxWidth, maxHeight, alignX, alignY);
  }
  const auto shownWidth =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(picture.width) * picture.sarNumerator +
                                  picture.sarDenominator / 2) /
                                 picture.sarDenominator);
  const t_FittedSize shown = FitOutputSize(shownWidth, picture.height, maxWidth, maxHeight, 1, 1);
  if (!shown.changed) return FitOutputSize(picture.width, picture.height, 0, 0, alignX, alignY);
  const auto storedWidth =
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(shown.width) * picture.sarDenominator +
                                  picture.sarNumerator / 2) /
                                 picture.sarNumerator);
  const t_FittedSize size = FitOutputSize(storedWidth, shown.height, 0, 0, alignX, alignY);
  return {size.width, size.height, size.width != picture.width || size.height != picture.height};
}

VideoSettings DeriveVideoSettings(const VideoStreamInfo& stream, const Preset& preset) {
  VideoSettings settings;
  settings.bitDepth = preset.bitDepth;
  settings.colorSpace = preset.colorSpace;
  settings.subsampling = preset.subsampling;
  settings.standard = preset.standard;
  settings.inputRange = preset.inputRange;
  settings.outputRange = preset.outputRange;
  settings.resizeMethod = preset.resizeMethod;

  const std::uint32_t alignX =
      preset.subsampling == kSubsampling444 ? 1 : 2;  // 4:4:4 only aligns to 1
  const std::uint32_t alignY =
      preset.subsampling == kSubsampling420 ? 2 : 1;  // only 4:2:0 halves the height
  const t_FittedSize size =
      FitShownPicture(UprightPictureOf(stream), preset.maxWidth, preset.maxHeight, alignX, alignY);
  settings.outputWidth = size.width;
  settings.outputHeight = size.height;

  if (settings.standard != kStandardBt601 && settings.standard != kStandardBt709) {
    settings.standard = settings.outputWidth >= 1270 ? kStandardBt709 : kStandardBt601;
  }
  // Whatever the preset says, a BT.2020 picture is read with its own matrix.
  if (stream.colourMatrix == kMatrixBt2020Ncl || stream.colourMatrix == kMatrixBt2020Cl) {
    settings.standard = kStandardBt2020;
  }

  if (preset.baseBitrate != 0) {
    const std::uint32_t framesPerSecond = stream.fpsNumerator / stream.fpsDenominator;
    settings.bitrate = ScaleBitrate(settings.outputWidth, settings.outputHeight, framesPerSecond,
                                    preset.baseBitrate, preset.maxBitrate);
  }
  return settings;
}

}  // namespace n_pov
