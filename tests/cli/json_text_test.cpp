// JSON strings as the console program writes them: escapes, and text that is not valid.
#include <gtest/gtest.h>

#include <string>

#include "cli/json_text.h"

namespace n_pov {
namespace {

TEST(CliJson, StringsEscapeQuotesBackslashesAndControlCharacters) {
  const struct {
    std::wstring in;
    std::string out;
  } cases[] = {
      {L"plain", "\"plain\""},
      {L"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::wstring(L"\x01\t\n\x1F\x7F", 5), "\"\\u0001\\u0009\\u000A\\u001F\\u007F\""},
      {std::wstring(1, L'\0'), "\"\\u0000\""},
      {L"caf\x00E9 \x20AC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {L"/<>&", "\"/<>&\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << testing::PrintToString(c.in);

  std::wstring astral;  // U+1F600 however wchar_t holds it
  if (sizeof(wchar_t) == 2) {
    astral = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  } else {
    astral = {static_cast<wchar_t>(0x1F600)};
  }
  EXPECT_EQ(JsonString(astral), "\"\xF0\x9F\x98\x80\"");
  EXPECT_EQ(Utf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x"),
            "\xEF\xBF\xBDx");  // lone surrogate
}

}  // namespace
}  // namespace n_pov
