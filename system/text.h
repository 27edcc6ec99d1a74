// Text conversions at the edges: wide strings inside, UTF-8 or UTF-16 outside.
// Portable code; a wide string is UTF-16 on Windows and UTF-32 on Linux.
#pragma once

#include <string>

namespace n_pov::n_system {

// Linux: bytes that are not UTF-8 (file names may hold any) become U+DC80..U+DCFF, one per
// byte, and ToUtf8 turns those back into the bytes. Windows: they become U+FFFD.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// Always valid UTF-8: escaped bytes and lone surrogates become U+FFFD (JSON, for one).
std::string ToValidUtf8(const std::wstring& text);
std::u16string ToUtf16(const std::wstring& text);    // surrogate pairs where needed
std::wstring FromUtf16(const std::u16string& text);  // lone surrogates become U+FFFD

}  // namespace n_pov::n_system
