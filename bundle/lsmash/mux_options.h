// The muxer's command line: -i FILE[?OPTIONS] (repeated), -o FILE, --optimize-pd. OPTIONS are
// key=value pairs joined by "&": fps=N/D (raw video's rate), lang=xxx (the track's ISO 639-2
// language), default=1 (the track to play by default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace n_pov::n_mux {

struct t_MuxInput {
  std::string path;
  std::uint32_t fpsNumerator = 0;  // 0: no rate given
  std::uint32_t fpsDenominator = 0;
  std::string language;  // empty: none given
  bool defaultTrack = false;
};

struct t_MuxOptions {
  std::vector<t_MuxInput> inputs;
  std::string output;
  bool indexFirst = false;  // --optimize-pd: the index before the media data
  bool help = false;
};

bool ParseMuxOptions(const std::vector<std::string>& args, t_MuxOptions& options,
                     std::string& error);

// Splits "FILE?OPTIONS" into the file and its options. Text after the last "?" that does not
// open with a known key belongs to the file's name.
bool ParseMuxInput(const std::string& text, t_MuxInput& input, std::string& error);

extern const char* const kMuxUsage;

}  // namespace n_pov::n_mux
