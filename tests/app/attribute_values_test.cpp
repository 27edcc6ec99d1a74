// The attribute conversions: what a user may write for flags and numbers.
#include <gtest/gtest.h>

#include "app/attribute_values.h"

namespace n_pov {
namespace {

// One ParseFlag case: the text, whether it should convert, and the value expected when it does.
struct t_FlagCase {
  const wchar_t* text;
  bool converts;
  bool value;
};

// Accepted texts have at most one sign, then any zeros, and end in 1 or 0. A minus goes only with
// zero, so "-1" and "-01" fail. Spaces, words, doubled signs and non-ASCII digits are refused.
TEST(AttributeValues, FlagsEndInOneOrZeroAfterOneSignAndZeros) {
  const t_FlagCase cases[] = {
      {L"1", true, true},        {L"0", true, false},     {L"+1", true, true},
      {L"001", true, true},      {L"-0", true, false},    {L"+0", true, false},
      {L"-00", true, false},     {L"+00001", true, true}, {L"-1", false, false},
      {L"-01", false, false},    {L"true", false, false}, {L"false", false, false},
      {L"2", false, false},      {L"10", false, false},   {L" 1", false, false},
      {L"1 ", false, false},     {L"", false, false},     {L"+", false, false},
      {L"--0", false, false},    {L"+-0", false, false},  {L"++1", false, false},
      {L"\x0661", false, false},  // an Arabic-Indic digit one
  };
  for (const t_FlagCase& c : cases) {
    // Starting from the opposite of the expected value catches a conversion that reports success
    // but never writes. For "1" the value starts false and must end true.
    bool value = !c.value;  // must stay untouched when the text does not convert
    const bool before = value;
    EXPECT_EQ(ParseFlag(c.text, value), c.converts)
        << "text '" << testing::PrintToString(std::wstring(c.text)) << "'";
    EXPECT_EQ(value, c.converts ? c.value : before) << testing::PrintToString(std::wstring(c.text));
  }
}

struct t_UnsignedCase {
  const wchar_t* text;
  bool converts;
  std::uint32_t value;
};

// One optional sign, then ASCII digits only. A minus wraps modulo 2^32, so "-1" gives 4294967295
// and "-4294967295" gives 1. Any magnitude above 4294967295 fails, with or without a minus.
TEST(AttributeValues, UnsignedTakesOneSignAndDigitsAndWrapsMinus) {
  const t_UnsignedCase cases[] = {
      {L"0", true, 0},
      {L"+5", true, 5},
      {L"007", true, 7},
      {L"-0", true, 0},
      {L"-1", true, 4294967295u},
      {L"-4294967295", true, 1},
      {L"4294967295", true, 4294967295u},
      {L"4294967296", false, 0},
      {L"-4294967296", false, 0},
      {L"18446744073709551617", false, 0},
      {L"", false, 0},
      {L"+", false, 0},
      {L"-", false, 0},
      {L" 1", false, 0},
      {L"1 ", false, 0},
      {L"1,000", false, 0},
      {L"1 000", false, 0},
      {L"0x10", false, 0},
      {L"1e3", false, 0},
      {L"+-1", false, 0},
      {L"12.0", false, 0},
      {L"\x0663", false, 0},  // Arabic-Indic three: digits are ASCII only
  };
  for (const t_UnsignedCase& c : cases) {
    // The 12345 sentinel shows that every refused text leaves the output exactly as it was.
    std::uint32_t value = 12345;
    EXPECT_EQ(ParseUnsigned(c.text, value), c.converts)
        << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(value, c.converts ? c.value : 12345u) << testing::PrintToString(std::wstring(c.text));
  }
}

// The lengths must match, and only ASCII letters fold. "[" and "{" differ by 32 but are not
// letters, so they stay unequal, and so do É and é.
TEST(AttributeValues, LetterCaseIsIgnoredForAsciiOnly) {
  EXPECT_TRUE(EqualsIgnoringCase(L"X265", L"x265"));
  EXPECT_TRUE(EqualsIgnoringCase(L"LaNcZoS", L"lanczos"));
  EXPECT_TRUE(EqualsIgnoringCase(L"", L""));
  EXPECT_FALSE(EqualsIgnoringCase(L"x26", L"x264"));
  EXPECT_FALSE(EqualsIgnoringCase(L"x2644", L"x264"));
  EXPECT_FALSE(EqualsIgnoringCase(L"[", L"{"));  // 0x5B is not a letter; 0x5B + 32 is '{'
  EXPECT_FALSE(EqualsIgnoringCase(L"\x00C9", L"\x00E9"));
}

}  // namespace
}  // namespace n_pov
