/*
 * Parses the muxer's command line into t_MuxOptions. ParseMuxOptions walks the arguments and hands
 * each -i value to ParseMuxInput, which splits off the options after the last "?" and passes each
 * "&"-separated pair to ParseInputOption. Any failure stops the walk at once and leaves a message
 * in `error`. A help request returns success before the check that inputs and an output were
 * given.
 */
#include "bundle/lsmash/mux_options.h"

#include <cstdlib>

namespace n_pov::n_mux {

const char* const kMuxUsage =
    "usage: lsmash -i <stream>[?fps=<num>/<den>][&lang=<xxx>][&default=1] [-i <stream> ...] "
    "-o <output.mp4> [--optimize-pd]\n"
    "  -i              an input: raw H.264 (Annex B), raw HEVC or AAC in ADTS; raw video\n"
    "                  takes its frame rate from fps=num/den (default: the stream's own);\n"
    "                  lang= sets the track's ISO 639-2 language, default=1 marks the track\n"
    "                  to play by default\n"
    "  -o              the MP4 file to write\n"
    "  --optimize-pd   put the index first, for progressive download\n";

namespace {

// Digits only, at most nine of them, so the value always fits in 32 bits. Zero is refused, so
// rates such as 0/1 or 30/0 fail.
bool ParseCount(const std::string& text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return value > 0;
}

bool IsLanguageCode(const std::string& text) {
  if (text.size() != 3) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// Decides whether the text after the last "?" is options at all: "clip?v2.264" opens with no known
// key, so all of it stays the file's name.
bool OpensWithKnownKey(const std::string& options) {
  for (const char* key : {"fps=", "lang=", "default="}) {
    if (options.rfind(key, 0) == 0) return true;
  }
  return false;
}

// Splits at the first "=", and an option with no "=" gets an empty value. "fps=30000/1001" sets
// 30000 and 1001, and "fps=25" takes a denominator of 1. default= takes only "1" or "0". Anything
// else, including the empty option a doubled "&" makes, gets the bad-option message.
bool ParseInputOption(const std::string& option, t_MuxInput& input, std::string& error) {
  const std::size_t equals = option.find('=');
  const std::string key = option.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  if (key == "fps") {
    std::size_t slash = value.find('/');
    std::string num = value.substr(0, slash);
    std::string den = slash == std::string::npos ? "1" : value.substr(slash + 1);
    if (ParseCount(num, input.fpsNumerator) && ParseCount(den, input.fpsDenominator)) return true;
    error = "bad frame rate \"" + value + "\" for input \"" + input.path + "\"";
  } else if (key == "lang") {
    if (IsLanguageCode(value)) {
      input.language = value;
      return true;
    }
    error = "bad language \"" + value + "\" for input \"" + input.path + "\"";
  } else if (key == "default" && (value == "1" || value == "0")) {
    input.defaultTrack = value == "1";
    return true;
  } else {
    error = "bad option \"" + option + "\" for input \"" + input.path + "\"";
  }
  return false;
}

}  // namespace

bool ParseMuxInput(const std::string& text, t_MuxInput& input, std::string& error) {
  std::size_t at = text.rfind('?');
  // Cleared first, so nothing from an earlier input or a failed parse carries over.
  input = t_MuxInput{};
  if (at == std::string::npos || !OpensWithKnownKey(text.substr(at + 1))) {
    input.path = text;
  } else {
    input.path = text.substr(0, at);
    std::string options = text.substr(at + 1);
    // Each pass takes the text up to the next "&". When there is none, end is npos, substr takes
    // the rest, and the loop stops after it.
    for (std::size_t start = 0;;) {
      const std::size_t end = options.find('&', start);
      if (!ParseInputOption(options.substr(start, end - start), input, error)) return false;
      if (end == std::string::npos) break;
      start = end + 1;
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
      // A repeated -o replaces the earlier one, while each -i adds a track in the order given.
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
