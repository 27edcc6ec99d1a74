#include "system/command_line_split.h"

#include <gtest/gtest.h>

namespace n_pov::n_system {
namespace {

struct t_SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> arguments;
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  const t_SplitCase cases[] = {
      // The program name: empty before a leading blank, literal otherwise.
      {L"", {L""}},
      {L" ", {L""}},
      {L" --crf 20", {L"", L"--crf", L"20"}},
      {L"tool a", {L"tool", L"a"}},
      {L"\"C:\\Program Files\\x\\\" a", {L"C:\\Program Files\\x\\", L"a"}},
      {L"C:\\dir\\ a", {L"C:\\dir\\", L"a"}},
      {L"ab\"c d", {L"ab\"c", L"d"}},
      // Blanks separate; runs of them and tabs count once.
      {L" a  b\t\tc ", {L"", L"a", L"b", L"c"}},
      // Quotes group, may start mid-argument, and an empty pair is an argument.
      {L" \"a b\" c", {L"", L"a b", L"c"}},
      {L" a\"b c\"d e", {L"", L"ab cd", L"e"}},
      {L" \"\" x \"\"", {L"", L"", L"x", L""}},
      {L" \"unterminated quote", {L"", L"unterminated quote"}},
      // Backslashes: literal unless they precede a quote.
      {L" a\\b c\\\\d", {L"", L"a\\b", L"c\\\\d"}},
      {L" \\\"a", {L"", L"\"a"}},
      {L" \\\\\"a b\"", {L"", L"\\a b"}},
      {L" \\\\\\\"a", {L"", L"\\\"a"}},
      {L" \"C:\\out dir\\\\\" next", {L"", L"C:\\out dir\\", L"next"}},
      {L" \"C:\\out dir\\\" next", {L"", L"C:\\out dir\" next"}},
      {L" end\\", {L"", L"end\\"}},
      // Doubled quotes inside quotes: one literal quote, still quoted.
      {L" \"a\"\"b c\"", {L"", L"a\"b c"}},
      {L" \"\"\"\"", {L"", L"\""}},
      // Other characters pass untouched.
      {L" \u00E9\u4E2D -o:\"x\"", {L"", L"\u00E9\u4E2D", L"-o:x"}},
  };
  for (const t_SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments)
        << testing::PrintToString(std::wstring(c.line));
  }
}

}  // namespace
}  // namespace n_pov::n_system
