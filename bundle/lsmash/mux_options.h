// The muxer's command line: -i FILE[?fps=N/D] (repeated), -o FILE, --optimize-pd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace n_pov::n_mux {

struct t_MuxInput {
  std::string path;
  std::uint32_t fpsNumerator = 0;  // 0: no rate given
  std::uint32_t fpsDenominator = 0;
};

struct t_MuxOptions {
  std::vector<t_MuxInput> inputs;
  std::string output;
  bool indexFirst = false;  // --optimize-pd: the index before the media data
  bool help = false;
};

bool ParseMuxOptions(const std::vector<std::string>& args, t_MuxOptions& options,
                     std::string& error);

// Splits "FILE?fps=N/D" into the file and the rate; a file without the suffix has no rate.
bool ParseMuxInput(const std::string& text, t_MuxInput& input, std::string& error);

extern const char* const kMuxUsage;

}  // namespace n_pov::n_mux
