#include "bundle/lsmash/mux_options.h"

#include <cstdlib>

namespace n_pov::n_mux {

const char* const kMuxUsage =
    "usage: lsmash -i <stream>[?fps=<num>/<den>] [-i <stream> ...] -o <output.mp4> "
    "[--optimize-pd]\n"
    "  -i              an input: raw H.264 (Annex B), raw HEVC or AAC in ADTS; raw video\n"
    "                  takes its frame rate from ?fps=num/den (default: the stream's own)\n"
    "  -o              the MP4 file to write\n"
    "  --optimize-pd   put the index first, for progressive download\n";

namespace {

bool ParseCount(const std::string& text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return value > 0;
}

}  // namespace

bool ParseMuxInput(const std::string& text, t_MuxInput& input, std::string& error) {
  static const std::string marker = "?fps=";
  std::size_t at = text.rfind(marker);
  input = t_MuxInput{};
  if (at == std::string::npos) {
    input.path = text;
  } else {
    input.path = text.substr(0, at);
    std::string rate = text.substr(at + marker.size());
    std::size_t slash = rate.find('/');
    std::string num = rate.substr(0, slash);
    std::string den = slash == std::string::npos ? "1" : rate.substr(slash + 1);
    if (!ParseCount(num, input.fpsNumerator) || !ParseCount(den, input.fpsDenominator)) {
      error = "bad frame rate \"" + rate + "\" for input \"" + input.path + "\"";
      return false;
    }
  }
  if (input.path.empty()) {
    error = "an input without a file name";
    return false;
  }
  return true;
}

bool ParseMuxOptions(const std::vector<std::string>& args, t_MuxOptions& options,
                     std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-i" || a == "-o") {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (a == "-o") {
        options.output = value;
        continue;
      }
      t_MuxInput input;
      if (!ParseMuxInput(value, input, error)) return false;
      options.inputs.push_back(input);
    } else if (a == "--optimize-pd") {
      options.indexFirst = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
      return true;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (options.inputs.empty() || options.output.empty()) {
    error = "at least one -i and an -o are needed";
    return false;
  }
  return true;
}

}  // namespace n_pov::n_mux
