#include "cli/json_text.h"

#include <cstdio>

#include "system/text.h"

namespace n_pov {

std::string Utf8(const std::wstring& text) { return n_system::ToUtf8(text); }

// JSON must be valid UTF-8, so a file name's bytes that are not show as U+FFFD. Escaping
// works on the UTF-8 bytes: every byte that needs it is ASCII, and multi-byte sequences never
// contain ASCII bytes.
std::string JsonString(const std::wstring& text) {
  std::string out = "\"";
  for (const char byte : n_system::ToValidUtf8(text)) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(byte);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.push_back(byte);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace n_pov
