// The media proxy's stream records, byte for byte as they travel over its pipes.
// Shared by the engine and the proxy itself (bundle/zizivav).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bundle/wire/colour_codes.h"

namespace n_pov {

struct VideoStreamInfo {
  std::uint32_t fpsDenominator;
  std::uint32_t fpsNumerator;
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t bitsPerSample;  // 8 or 16
  t_ColourSpace colorSpace;    // as the proxy reports it: check before use
  t_Subsampling subsampling;
  std::uint8_t reserved;
  std::uint32_t streamNumber;
  std::uint64_t frameCount;
  // How the pictures are meant to be shown; zeros where the source says nothing.
  std::uint32_t sarNumerator;    // width of one stored pixel...
  std::uint32_t sarDenominator;  // ...to its height; 0 = square
  std::uint16_t rotation;        // degrees to turn clockwise to stand upright: 0, 90, 180, 270
  t_FieldOrder fieldOrder;
  std::uint8_t colourPrimaries;  // the H.273 codes, 2 = not stated
  std::uint8_t colourTransfer;
  std::uint8_t colourMatrix;
  std::uint8_t colourRange;  // 0 not stated, 1 limited (TV), 2 full (PC)
  std::uint8_t hdrFlags;     // kHasMasteringDisplay | kHasLightLevel
  // Mastering display (SMPTE ST 2086): G, B, R then white point, x and y in 0.00002 units;
  // luminance in 0.0001 cd/m2.
  std::uint16_t masteringPrimaries[8];
  std::uint32_t masteringMaxLuminance;
  std::uint32_t masteringMinLuminance;
  std::uint16_t maxContentLight;  // cd/m2
  std::uint16_t maxFrameAverageLight;
  std::uint32_t reserved2;
};

constexpr std::uint8_t kHasMasteringDisplay = 1;
constexpr std::uint8_t kHasLightLevel = 2;

// How the samples on the pipe are stored. Any byte may arrive: the engine drops an audio
// stream whose kind it does not know.
enum class t_SampleKind : std::uint8_t {
  kNone = 0,  // the proxy has no layout for the source's format
  kInteger = 1,
  kFloat = 2,
};

struct AudioStreamInfo {
  std::uint32_t sampleRate;
  char language[4];  // the source's ISO 639-2 code, NUL-padded; empty when it names none
  std::uint8_t channels;
  t_SampleKind sampleKind;
  std::uint8_t bitsPerSample;
  std::uint8_t flags;  // kAudioDefaultTrack
  std::uint32_t streamNumber;
  std::uint64_t sampleCount;  // per channel
};

// AudioStreamInfo::flags: the source marks the track as the one to play by default.
constexpr std::uint8_t kAudioDefaultTrack = 0x01;

static_assert(sizeof(VideoStreamInfo) == 80 && offsetof(VideoStreamInfo, frameCount) == 24 &&
              offsetof(VideoStreamInfo, masteringPrimaries) == 48);
static_assert(sizeof(AudioStreamInfo) == 24 && offsetof(AudioStreamInfo, sampleCount) == 16 &&
              offsetof(AudioStreamInfo, flags) == 11);

enum t_ProxyRequest : std::uint8_t { kProbe = 0, kTransferAudio = 1, kTransferVideo = 2 };
constexpr std::uint8_t kProgressMarker = 0xFF;

}  // namespace n_pov
