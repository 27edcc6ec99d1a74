// Text conversions at the edges: UTF-8 and UTF-16 both ways, and what becomes of bytes that
// are not text.
#include <gtest/gtest.h>

#include <string>

#include "system/text.h"

namespace n_pov::n_system {
namespace {

// U+00E9, U+20AC, U+1F600 as one wide string on either width of wchar_t.
std::wstring Mixed() { return L"e\u00e9\u20ac" + FromUtf16(u"\U0001F600") + L"!"; }

TEST(TextTest, RoundTripsThroughUtf8AndUtf16) {
  const std::wstring text = Mixed();
  EXPECT_EQ(ToUtf8(text), "e\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!");
  EXPECT_EQ(ToUtf16(text), u"e\u00e9\u20ac\U0001F600!");
  EXPECT_EQ(ToUtf16(text).size(), 6u);  // one surrogate pair
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
}

// Windows replaces bytes that are not UTF-8 with U+FFFD; Linux keeps each as an escape
// (U+DC00 + byte), so any file name's bytes survive the trip through a wide string.
TEST(TextTest, InvalidInputBecomesReplacementsOrEscapes) {
  const std::wstring r(1, static_cast<wchar_t>(0xFFFD));
  const auto e = [](std::string bytes) {
    std::wstring escaped;
    for (char b : bytes) escaped += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(b));
    return escaped;
  };
  const struct {
    std::string bytes;
    std::wstring windows;
    std::wstring escaped;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a" + r + L"b", L"a" + e("\xFF") + L"b"},  // never a lead byte
      {"a\xC3", L"a" + r, L"a" + e("\xC3")},       // cut at the end
      {"\xC0\xAF", r + r, e("\xC0\xAF")},          // overlong
      {"\xE2\x82"
       "A",
       r + L"A", e("\xE2\x82") + L"A"},                // truncated sequence keeps the next byte
      {"\xED\xA0\x80", r + r + r, e("\xED\xA0\x80")},  // encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r, e("\xF4\x90\x80\x80")},  // beyond U+10FFFF
      {"\x80\x80", r + r, e("\x80\x80")},                          // stray continuation bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const std::wstring wide = FromUtf8(c.bytes);
    EXPECT_EQ(wide, sizeof(wchar_t) == 2 ? c.windows : c.escaped);
    if (sizeof(wchar_t) == 4) {
      EXPECT_EQ(ToUtf8(wide), c.bytes);  // the exact bytes again
    }
    // Text that must be valid (the log, JSON) shows each escape as U+FFFD.
    std::u16string shown;
    for (wchar_t ch : c.escaped) shown += ch >= 0xDC00 && ch <= 0xDCFF ? u'\uFFFD' : char16_t(ch);
    EXPECT_EQ(ToUtf16(FromUtf8(c.bytes)), sizeof(wchar_t) == 2 ? ToUtf16(c.windows) : shown);
    EXPECT_EQ(ToValidUtf8(wide), ToUtf8(sizeof(wchar_t) == 2 ? c.windows : FromUtf16(shown)));
  }
  // Escapes never come from valid text, and other lone surrogates still become U+FFFD.
  EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC7F))), "\xEF\xBF\xBD");
  EXPECT_EQ(FromUtf16(std::u16string(u"x") + static_cast<char16_t>(0xD800) + u"y"),
            L"x" + r + L"y");
  EXPECT_EQ(FromUtf16(std::u16string(1, static_cast<char16_t>(0xDC00))), r);
}

}  // namespace
}  // namespace n_pov::n_system
