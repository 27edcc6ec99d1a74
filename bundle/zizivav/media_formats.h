// How decoded pictures and samples are described to the program and laid out on the
// pipes. Plain decisions over FFmpeg's format enums, shared by the probe and the
// transfers so that what the probe announces is what a transfer delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bundle/zizivav/request.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace n_pov::n_proxy {

struct t_PictureClass {
  std::uint8_t bitsPerSample;  // 8, or 16 for anything deeper
  t_ColourSpace colorSpace;
  t_Subsampling subsampling;
};
// False for formats without a usable description (hardware surfaces, bitstreams).
bool ClassifyPixelFormat(AVPixelFormat format, t_PictureClass& result);

// The swscale input format for a decoded one: the full-range "J" formats become their
// plain twins (their range is passed separately), so swscale does not warn.
AVPixelFormat PlainPixelFormat(AVPixelFormat format, bool& fullRange);

// One raw frame as the encoders read it for --input-csp/--input-depth/--input-res.
struct t_FrameLayout {
  AVPixelFormat scaleFormat;  // what swscale writes
  bool packRgb16;             // 10-bit RGB: planar GBR from swscale, packed R,G,B words out
  int planeCount;
  int planeWidthBytes[3];
  int planeHeight[3];
  std::size_t frameSize;
};
t_FrameLayout FrameLayoutFor(const t_VideoSettingsBlock& settings);

// Packs planar G, B, R 16-bit planes into R, G, B word triplets (x264's "rgb" at depth > 8).
void PackRgb16(const std::uint8_t* const planes[3], const int strides[3], int width, int height,
               std::uint8_t* out);

struct t_SampleLayout {
  std::uint8_t bitsPerSample;  // 8, 16, 24 or 32 on the pipe
  t_SampleKind sampleKind;
};
t_SampleLayout SampleLayoutFor(AVSampleFormat format, int bitsPerRawSample);

// Converts `count` samples of every channel to interleaved little-endian bytes.
// `channels` points at one plane per channel (planar) or at the single buffer (packed).
void InterleaveSamples(const std::uint8_t* const* channels, AVSampleFormat format, int channelCount,
                       int count, const t_SampleLayout& layout, std::vector<std::uint8_t>& out);

// A WAV header for a stream of unknown length (RIFF and data sizes 0xFFFFFFFF).
std::vector<std::uint8_t> StreamingWavHeader(int channels, int sampleRate,
                                             const t_SampleLayout& layout,
                                             std::uint64_t channelMask);

}  // namespace n_pov::n_proxy
