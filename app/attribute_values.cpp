#include "app/attribute_values.h"

#include <cwchar>

#include <boost/lexical_cast.hpp>

namespace n_pov {

// Boost.LexicalCast already has the accepted grammar (its bool conversion takes +1, 001
// and -0; its unsigned conversion wraps a leading minus), so the documents behave exactly
// as they always have. It writes to its target even when it fails: convert into a local.

bool ParseFlag(const wchar_t* text, bool& value) {
  bool converted = false;
  if (!boost::conversion::try_lexical_convert(text, std::wcslen(text), converted)) return false;
  value = converted;
  return true;
}

bool ParseUnsigned(const wchar_t* text, std::uint32_t& value) {
  std::uint32_t converted = 0;
  if (!boost::conversion::try_lexical_convert(text, std::wcslen(text), converted)) return false;
  value = converted;
  return true;
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  auto lower = [](wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
  };
  for (; *a && *b; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace n_pov
