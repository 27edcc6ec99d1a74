// Presets built in one expression. A test states every value its assertions depend on; the
// rest come from these documented defaults.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "app/configuration.h"

namespace n_pov::n_test {

// A preset a task can run: named `name` with the suffix "_" + name, x264 in 8 bits, one pass,
// video options " --preset ultrafast", no audio or muxer options, muxed into MP4, not ticked.
// Everything else keeps Preset's own defaults: no size or bitrate limits, YCbCr 4:2:0, automatic
// standard, TV ranges, resize method 6.
struct t_TestPreset : Preset {
  explicit t_TestPreset(const std::wstring& presetName = L"p") {
    name = presetName;
    suffix = L"_" + presetName;
    videoCmd = L" --preset ultrafast";
    passCount = 1;
    bitDepth = 8;
    encoderTool = kEncoderX264_8;
    muxerTool = kMuxerMp4;
  }

  t_TestPreset& Suffix(std::wstring text) {
    suffix = std::move(text);
    return *this;
  }
  t_TestPreset& Encoder(t_EncoderTool tool, std::uint8_t depth) {
    encoderTool = tool;
    bitDepth = depth;
    return *this;
  }
  t_TestPreset& Passes(std::uint8_t count) {
    passCount = count;
    return *this;
  }
  t_TestPreset& Video(std::wstring options) {
    videoCmd = std::move(options);
    return *this;
  }
  t_TestPreset& Audio(std::wstring options) {
    audioCmd = std::move(options);
    return *this;
  }
  t_TestPreset& Mux(std::wstring options) {
    muxCmd = std::move(options);
    return *this;
  }
  t_TestPreset& Muxer(t_MuxerTool tool) {
    muxerTool = tool;
    return *this;
  }
};

}  // namespace n_pov::n_test
