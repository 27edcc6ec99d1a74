#include "bundle/encoders/encoder_launch.h"

namespace n_pov::n_encoder {

static bool IsWindowsNullDevice(const std::string& text) {
  if (text.size() != 3) return false;
  return (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'u' && (text[2] | 0x20) == 'l';
}

std::vector<std::string> EncoderArguments(const std::vector<std::string>& passed,
                                          const std::string& outputDepth) {
  std::vector<std::string> out;
  out.reserve(passed.size() + 2);
  for (std::size_t i = 0; i < passed.size(); ++i) {
    // A first pass writes "-o NUL": the statistics file is all that matters. On systems
    // where NUL is an ordinary name it would leave a stray file behind.
    bool isOutput = i > 0 && (passed[i - 1] == "-o" || passed[i - 1] == "--output");
    out.push_back(isOutput && IsWindowsNullDevice(passed[i]) ? DiscardDevice() : passed[i]);
  }
  // Last, so that the slot decides even if the preset's options name a depth too.
  out.push_back("--output-depth");
  out.push_back(outputDepth);
  return out;
}

}  // namespace n_pov::n_encoder
