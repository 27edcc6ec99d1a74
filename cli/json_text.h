// Wide text out to the console: UTF-8, and JSON string literals.
#pragma once

#include <string>

namespace n_pov {

// UTF-8; an unpaired surrogate or a value beyond U+10FFFF becomes U+FFFD.
std::string Utf8(const std::wstring& text);
// A JSON string literal with its quotes: " and \ escaped, control characters as \u00XX,
// everything else as UTF-8.
std::string JsonString(const std::wstring& text);

}  // namespace n_pov
