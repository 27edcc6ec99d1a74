// Where the coded audio of an AAC stream begins and ends. An AAC encoder puts priming
// samples before the first real one and pads the last frame; raw ADTS has no field for
// either, so the encoder records them in a tag at the end of the file, in the format
// players already read from MP3 and AAC files ("iTunSMPB": priming, padding, and the
// number of real samples, in hex). The muxer turns them into the MP4's edit list.
#pragma once

#include <cstdint>
#include <string>

namespace n_pov::n_tools {

inline constexpr const char* kGaplessTagKey = "iTunSMPB";

struct t_GaplessInfo {
  std::uint32_t priming = 0;  // samples per channel before the first real one
  std::uint32_t padding = 0;  // samples per channel after the last real one
  std::uint64_t samples = 0;  // real samples per channel
};

std::string FormatGaplessTag(const t_GaplessInfo& info);
// False when the text is not such a tag or its numbers do not fit together.
bool ParseGaplessTag(const std::string& text, t_GaplessInfo& info);

}  // namespace n_pov::n_tools
