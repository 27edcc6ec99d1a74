// Stream records as the media proxy reports them, built in one expression. A test states
// every value its assertions depend on; the rest come from these documented defaults.
#pragma once

#include <cstdint>

#include "bundle/wire/media_info.h"

namespace n_pov::n_test {

// Stream number 0: 320x240 at 25/1 frames per second, 8-bit YCbCr 4:2:0, 25 frames.
struct t_VideoStream : VideoStreamInfo {
  // Square pixels, upright, progressive, colour not stated.
  t_VideoStream() : VideoStreamInfo{} {
    fpsDenominator = 1;
    fpsNumerator = 25;
    width = 320;
    height = 240;
    bitsPerSample = 8;
    colorSpace = kColourYCbCr;
    subsampling = kSubsampling420;
    frameCount = 25;
  }

  t_VideoStream& Number(std::uint32_t number) {
    streamNumber = number;
    return *this;
  }
  t_VideoStream& Size(std::uint32_t w, std::uint32_t h) {
    width = w;
    height = h;
    return *this;
  }
  t_VideoStream& Rate(std::uint32_t numerator, std::uint32_t denominator) {
    fpsNumerator = numerator;
    fpsDenominator = denominator;
    return *this;
  }
  t_VideoStream& Colour(t_ColourSpace space, t_Subsampling sampling) {
    colorSpace = space;
    subsampling = sampling;
    return *this;
  }
  t_VideoStream& Bits(std::uint8_t bits) {
    bitsPerSample = bits;
    return *this;
  }
  t_VideoStream& Aspect(std::uint32_t numerator, std::uint32_t denominator) {
    sarNumerator = numerator;
    sarDenominator = denominator;
    return *this;
  }
  t_VideoStream& Turned(std::uint16_t degrees) {
    rotation = degrees;
    return *this;
  }
  t_VideoStream& Fields(t_FieldOrder order) {
    fieldOrder = order;
    return *this;
  }
  t_VideoStream& Frames(std::uint64_t count) {
    frameCount = count;
    return *this;
  }
};

// Stream number 1: 48000 samples per second, 2 channels of 16-bit integers, 480000 samples
// per channel.
struct t_AudioStream : AudioStreamInfo {
  t_AudioStream() : AudioStreamInfo{48000, {}, 2, t_SampleKind::kInteger, 16, 0, 1, 480000} {}

  t_AudioStream& Number(std::uint32_t number) {
    streamNumber = number;
    return *this;
  }
  t_AudioStream& Rate(std::uint32_t samplesPerSecond) {
    sampleRate = samplesPerSecond;
    return *this;
  }
  t_AudioStream& Channels(std::uint8_t count) {
    channels = count;
    return *this;
  }
  t_AudioStream& Format(t_SampleKind kind, std::uint8_t bits) {
    sampleKind = kind;
    bitsPerSample = bits;
    return *this;
  }
  t_AudioStream& Samples(std::uint64_t count) {
    sampleCount = count;
    return *this;
  }
};

}  // namespace n_pov::n_test
