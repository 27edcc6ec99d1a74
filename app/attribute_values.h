// Attribute texts to values. A failed conversion counts as a missing value, so every
// reader leaves its output untouched and returns false for missing and malformed text alike.
#pragma once

#include <cstdint>

namespace n_pov {

// "1" or "0", optionally after one sign ("-" only with 0) and leading zeros: +1, 001, -0.
bool ParseFlag(const wchar_t* text, bool& value);
// Optional sign and decimal digits, at most 4294967295; a leading minus negates modulo 2^32.
bool ParseUnsigned(const wchar_t* text, std::uint32_t& value);
// Letter case ignored for ASCII letters only: the names compared are all ASCII.
bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b);

}  // namespace n_pov
