// The AAC encoder's command line: the option set the presets use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace n_pov::n_aac {

struct t_AacOptions {
  enum class t_Rate { kQuality, kAverage, kConstant } rate = t_Rate::kQuality;
  double quality = 0.5;       // -q, 0..1
  std::uint32_t bitrate = 0;  // -br / -cbr, bits per second
  bool ignoreLength = false;  // -ignorelength: read the data chunk to the end of input
  std::string input;          // -if, "-" is standard input
  std::string output;         // -of
  bool help = false;
};

// False with `error` set for unknown options, missing values and profiles that
// cannot be made (HE-AAC, HE-AAC v2).
bool ParseAacOptions(const std::vector<std::string>& args, t_AacOptions& options,
                     std::string& error);

// -q as a bitrate: 160 kbit/s per channel at q 1.0, in proportion below that, and never
// under 16 kbit/s per channel (so q 0.5 gives 160 kbit/s for stereo).
std::uint32_t QualityBitrate(double quality, int channels);

extern const char* const kAacUsage;

}  // namespace n_pov::n_aac
