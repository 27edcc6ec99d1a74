/*
 * Splits a Windows command line into an argument vector in one left-to-right pass: the program
 * name is read literally first, then each run of non-blanks, or of anything while in quoted mode,
 * becomes one argument under the backslash and quote rules.
 */
#include "system/command_line_split.h"

namespace n_pov::n_system {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
  std::vector<std::wstring> arguments;
  const std::size_t length = commandLine.size();
  std::size_t i = 0;

  // The program name knows no escapes: a path may end in a backslash.
  std::wstring program;
  if (i < length && commandLine[i] == L'"') {
    ++i;
    while (i < length && commandLine[i] != L'"') program += commandLine[i++];
    // Without a closing quote, the name takes the rest of the line and no arguments follow.
    if (i < length) ++i;  // the closing quote
  } else {
    while (i < length && !IsBlank(commandLine[i])) program += commandLine[i++];
  }
  arguments.push_back(program);

  while (true) {
    while (i < length && IsBlank(commandLine[i])) ++i;
    if (i >= length) break;

    std::wstring argument;
    bool quoted = false;
    while (i < length && (quoted || !IsBlank(commandLine[i]))) {
      if (commandLine[i] == L'\\') {
        std::size_t backslashes = 0;
        while (i < length && commandLine[i] == L'\\') {
          ++backslashes;
          ++i;
        }
        if (i < length && commandLine[i] == L'"') {
          argument.append(backslashes / 2, L'\\');
          // Three backslashes then a quote give one backslash and a literal quote; two give one
          // backslash and leave the quote to toggle quoted mode.
          if (backslashes % 2 == 1) {
            argument += L'"';
            ++i;
          }
          // An even count leaves the quote to the branch below.
        } else {
          argument.append(backslashes, L'\\');
        }
      } else if (commandLine[i] == L'"') {
        if (quoted && i + 1 < length && commandLine[i + 1] == L'"') {
          argument += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += commandLine[i++];
      }
    }
    // This is pushed even when empty, so a bare pair of quotes yields an empty argument; trailing
    // blanks add none because the loop breaks first.
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace n_pov::n_system
