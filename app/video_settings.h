// Output size, colour format and bitrate for one video stream under one preset.
#pragma once

#include <cstdint>

#include "app/configuration.h"
#include "bundle/wire/media_info.h"

namespace n_pov {

struct VideoSettings {
  std::uint32_t outputWidth = 0;
  std::uint32_t outputHeight = 0;
  std::uint8_t bitDepth = 8;
  std::uint8_t colorSpace = 255;
  std::uint8_t subsampling = 255;
  std::uint8_t standard = 255;  // 0 bt601, 1 bt709 once derived
  std::uint8_t inputRange = 255;
  std::uint8_t outputRange = 255;
  std::uint8_t resizeMethod = 255;
  std::uint8_t padding = 0;
  std::uint32_t bitrate = 0;  // kbit/s, 0 = none
};
static_assert(sizeof(VideoSettings) == 20, "the first 16 bytes travel to the media proxy");

struct FittedSize {
  std::uint32_t width;
  std::uint32_t height;
  bool changed;
};

VideoSettings DeriveVideoSettings(const VideoStreamInfo& stream, const Preset& preset);
FittedSize FitOutputSize(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t maxWidth,
                         std::uint32_t maxHeight, std::uint32_t alignX, std::uint32_t alignY);
std::uint32_t ScaleBitrate(std::uint32_t width, std::uint32_t height, std::uint32_t framesPerSecond,
                           std::uint32_t baseBitrate, std::uint32_t maxBitrate);

}  // namespace n_pov
