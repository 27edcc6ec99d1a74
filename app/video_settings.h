// Output size, colour format and bitrate for one video stream under one preset.
#pragma once

#include <cstdint>

#include "app/configuration.h"
#include "bundle/wire/media_info.h"
#include "bundle/wire/video_settings_block.h"

namespace n_pov {

// The block travels to the media proxy as it stands; the bitrate stays with the encoders.
struct VideoSettings : t_VideoSettingsBlock {
  // Until derived, the codes hold kNotDerived (the standard: automatic), which the proxy refuses.
  VideoSettings()
      : t_VideoSettingsBlock{0,
                             0,
                             8,
                             static_cast<t_ColourSpace>(kNotDerived),
                             static_cast<t_Subsampling>(kNotDerived),
                             kStandardAutomatic,
                             static_cast<t_ColourRange>(kNotDerived),
                             static_cast<t_ColourRange>(kNotDerived),
                             static_cast<t_ResizeMethod>(kNotDerived),
                             0} {}

  std::uint32_t bitrate = 0;  // kbit/s, 0 = none
};
static_assert(sizeof(VideoSettings) == sizeof(t_VideoSettingsBlock) + 4);

struct t_FittedSize {
  std::uint32_t width;
  std::uint32_t height;
  bool changed;
};

// A stream's picture as it is meant to be shown: its stored size turned upright, and the
// shape of its pixels in that position (1:1 when the source says nothing).
struct t_UprightPicture {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t sarNumerator;
  std::uint32_t sarDenominator;
  bool SquarePixels() const { return sarNumerator == sarDenominator; }
};
t_UprightPicture UprightPictureOf(const VideoStreamInfo& stream);

// The preset's limits hold the picture as shown; pixels that are not square keep their
// shape, so an anamorphic source stays anamorphic (and unscaled when it fits).
t_FittedSize FitShownPicture(const t_UprightPicture& picture, std::uint32_t maxWidth,
                             std::uint32_t maxHeight, std::uint32_t alignX, std::uint32_t alignY);

VideoSettings DeriveVideoSettings(const VideoStreamInfo& stream, const Preset& preset);
t_FittedSize FitOutputSize(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                           std::uint32_t maxWidth, std::uint32_t maxHeight, std::uint32_t alignX,
                           std::uint32_t alignY);
std::uint32_t ScaleBitrate(std::uint32_t width, std::uint32_t height, std::uint32_t framesPerSecond,
                           std::uint32_t baseBitrate, std::uint32_t maxBitrate);

}  // namespace n_pov
