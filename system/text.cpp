// UTF-8 / UTF-16 / wide conversions. A wide string holds UTF-16 code units where
// wchar_t has 16 bits (Windows) and code points where it has 32 (Linux).
#include "system/text.h"

namespace n_pov::n_system {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;
// Where wide strings hold code points, a byte that is not UTF-8 travels as U+DC80..U+DCFF
// (one per byte), so a Linux file name of any bytes comes back unchanged.
constexpr char32_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char32_t c) { return !kWideIsUtf16 && c >= 0xDC80 && c <= 0xDCFF; }

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Calls `emit` with every code point of a UTF-16 sequence; lone surrogates become U+FFFD.
template <class Units, class Emit>
void DecodeUtf16(const Units& text, Emit emit) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = static_cast<char16_t>(text[i]);
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(static_cast<char16_t>(text[i + 1]))) {
      const char32_t low = static_cast<char16_t>(text[++i]);
      emit(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
    } else {
      emit(IsSurrogate(c) ? kReplacement : c);
    }
  }
}

// Calls `emit` with every code point of a wide string.
template <class Emit>
void DecodeWide(const std::wstring& text, Emit emit) {
  if constexpr (kWideIsUtf16) {
    DecodeUtf16(text, emit);
  } else {
    for (wchar_t unit : text) {
      const char32_t c = static_cast<char32_t>(unit);
      emit(c > 0x10FFFF || IsSurrogate(c) ? kReplacement : c);
    }
  }
}

template <class Units>
void AppendUtf16(Units& out, char32_t c) {
  using t_Unit = typename Units::value_type;
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<t_Unit>(0xD800 + (c >> 10)));
    out.push_back(static_cast<t_Unit>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<t_Unit>(c));
  }
}

void AppendWide(std::wstring& out, char32_t c) {
  if constexpr (kWideIsUtf16) {
    AppendUtf16(out, c);
  } else {
    out.push_back(static_cast<wchar_t>(c));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  if constexpr (!kWideIsUtf16) {
    for (wchar_t unit : text) {
      const char32_t c = static_cast<char32_t>(unit);
      if (IsEscapedByte(c)) {
        out.push_back(static_cast<char>(c - kEscapeBase));
      } else {
        AppendUtf8(out, c > 0x10FFFF || IsSurrogate(c) ? kReplacement : c);
      }
    }
    return out;
  }
  DecodeWide(text, [&](char32_t c) { AppendUtf8(out, c); });
  return out;
}

std::string ToValidUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  DecodeWide(text, [&](char32_t c) { AppendUtf8(out, c); });
  return out;
}

// Malformed input is replaced one maximal ill-formed subpart at a time (the Unicode
// recommendation), so a broken sequence never swallows the valid bytes after it. Where wide
// strings hold code points, each byte of the subpart is kept as its escape instead.
std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  const auto malformed = [&out, &text](std::size_t at, std::size_t count) {
    if constexpr (kWideIsUtf16) {
      AppendWide(out, kReplacement);
    } else {
      for (std::size_t j = at; j < at + count; ++j) {
        out.push_back(static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(text[j])));
      }
    }
  };
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      malformed(i, 1);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      const unsigned char min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
      if (next < min || next > max) break;
      c = (c << 6) | (next & 0x3F);
    }
    if (k == length) {
      AppendWide(out, c);
    } else {
      malformed(i, k);
    }
    i += k;
  }
  return out;
}

std::u16string ToUtf16(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeWide(text, [&](char32_t c) { AppendUtf16(out, c); });
  return out;
}

std::wstring FromUtf16(const std::u16string& text) {
  std::wstring out;
  out.reserve(text.size());
  DecodeUtf16(text, [&](char32_t c) { AppendWide(out, c); });
  return out;
}

}  // namespace n_pov::n_system
