// The video settings block: what a video transfer request tells the media proxy about the
// picture to make, after the stream record. The program's VideoSettings is this block plus
// what stays with the program (the bitrate); the proxy reads the block as it travels.
#pragma once

#include <cstdint>

#include "bundle/wire/colour_codes.h"

namespace n_pov {

// The scaler's filter, as a preset names it and as the block carries it.
enum class t_ResizeMethod : std::uint8_t {
  kPoint = 0,
  kLinear = 1,
  kBicubic = 2,
  kGauss = 3,
  kSinc = 4,
  kLanczos = 5,
  kSpline = 6,  // the last one; a preset that resizes nothing keeps it
};

// Any byte may arrive in a code: the proxy checks each before use.
struct t_VideoSettingsBlock {
  std::uint32_t outputWidth;
  std::uint32_t outputHeight;
  std::uint8_t bitDepth;  // 8 or 10
  t_ColourSpace colorSpace;
  t_Subsampling subsampling;
  t_ColourStandard standard;  // bt601, bt709 or bt2020
  t_ColourRange inputRange;
  t_ColourRange outputRange;
  t_ResizeMethod resizeMethod;
  std::uint8_t padding;
};
static_assert(sizeof(t_VideoSettingsBlock) == 16,
              "the proxy reads 16 bytes after the stream record");

}  // namespace n_pov
