/*
 * Parses the AAC encoder's command line into t_AacOptions and maps a -q quality to a bitrate.
 * Options are read left to right, so the last of -q, -br and -cbr decides the rate mode. A help
 * request returns success at once, without requiring -if and -of.
 */
#include "bundle/neroaac/aac_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace n_pov::n_aac {

const char* const kAacUsage =
    "usage: neroAAC [options] -if <input.wav> -of <output.aac>\n"
    "  -q <0..1>        quality; encoded as an average bitrate of quality x 160 kbit/s\n"
    "                   per channel, at least 16 kbit/s per channel (default 0.5)\n"
    "  -br <bits/s>     average bitrate\n"
    "  -cbr <bits/s>    constant bitrate\n"
    "  -lc              AAC LC (the only profile this encoder makes)\n"
    "  -he, -hev2       HE-AAC and HE-AAC v2: not available, the command fails\n"
    "  -ignorelength    ignore the length in the WAV header and read to the end\n"
    "  -if <file>       input WAV file; - reads standard input\n"
    "  -of <file>       output file, AAC in ADTS\n";

namespace {

// Digits only, at most nine, so the value fits in 32 bits. Rates under 8000 bits per second are
// refused.
bool ParseBitrate(const std::string& text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  return value >= 8000;
}

// The whole text must be a number: "0.5x" leaves end short of the text's end and fails, and "nan"
// or "inf" fail the finiteness test.
bool ParseQuality(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value) && value >= 0.0 && value <= 1.0;
}

}  // namespace

bool ParseAacOptions(const std::vector<std::string>& args, t_AacOptions& options,
                     std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it, since it captures i by
    // reference. At the end of the list it sets the error instead.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (a == "-q") {
      if (!value(text)) return false;
      if (!ParseQuality(text, options.quality)) {
        error = "-q needs a number from 0 to 1, not \"" + text + "\"";
        return false;
      }
      options.rate = t_AacOptions::t_Rate::kQuality;
    } else if (a == "-br" || a == "-cbr") {
      if (!value(text)) return false;
      if (!ParseBitrate(text, options.bitrate)) {
        error = a + " needs a bitrate in bits per second (at least 8000), not \"" + text + "\"";
        return false;
      }
      options.rate = a == "-br" ? t_AacOptions::t_Rate::kAverage : t_AacOptions::t_Rate::kConstant;
    } else if (a == "-lc") {
    } else if (a == "-he" || a == "-hev2") {
      error = "option " + a + ": this encoder makes AAC LC only (use -lc)";
      return false;
    } else if (a == "-ignorelength") {
      options.ignoreLength = true;
    } else if (a == "-if") {
      if (!value(options.input)) return false;
    } else if (a == "-of") {
      if (!value(options.output)) return false;
    } else if (a == "-help" || a == "--help" || a == "-h") {
      options.help = true;
      return true;
    } else {
      error = "unknown option \"" + a + "\"";
      return false;
    }
  }
  if (options.input.empty() || options.output.empty()) {
    error = "both -if and -of are needed";
    return false;
  }
  return true;
}

std::uint32_t QualityBitrate(double quality, int channels) {
  // q 0.5 gives round(80000) per channel, which is 160000 for stereo. q 0.05 gives 8000, raised to
  // 16000. A channel count of zero or less counts as one.
  double perChannel = std::max(16000.0, std::round(quality * 160000.0));
  return static_cast<std::uint32_t>(perChannel) *
         static_cast<std::uint32_t>(channels > 0 ? channels : 1);
}

}  // namespace n_pov::n_aac
