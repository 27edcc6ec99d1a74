/*
 * Writes and reads the gapless tag's text: a flag field, then priming and padding as eight hex
 * digits and the real sample count as sixteen, then eight zero fields; reading checks only the
 * first four fields.
 */
#include "bundle/common/gapless_tag.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace n_pov::n_tools {

std::string FormatGaplessTag(const t_GaplessInfo& info) {
  char text[128];
  // Example: priming 2112, padding 0 and 1000 samples give " 00000000 00000840 00000000
  // 00000000000003E8".
  std::snprintf(text, sizeof text, " 00000000 %08" PRIX32 " %08" PRIX32 " %016" PRIX64,
                info.priming, info.padding, info.samples);
  std::string tag = text;
  for (int i = 0; i < 8; ++i) tag += " 00000000";  // the fields nobody reads any more
  return tag;
}

bool ParseGaplessTag(const std::string& text, t_GaplessInfo& info) {
  std::istringstream fields(text);
  std::string flag, priming, padding, samples;
  if (!(fields >> flag >> priming >> padding >> samples)) return false;
  // The width limit keeps each value within its field's type, so the casts below never truncate.
  auto hex = [](const std::string& field, std::size_t width, std::uint64_t& value) {
    if (field.empty() || field.size() > width) return false;
    value = 0;
    for (char c : field) {
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return true;
  };
  std::uint64_t first = 0, second = 0, count = 0;
  if (!hex(priming, 8, first) || !hex(padding, 8, second) || !hex(samples, 16, count)) {
    return false;
  }
  // A zero count is rejected, so a parsed tag always carries a nonzero sample count.
  if (count == 0) return false;
  info.priming = static_cast<std::uint32_t>(first);
  info.padding = static_cast<std::uint32_t>(second);
  info.samples = count;
  return true;
}

}  // namespace n_pov::n_tools
