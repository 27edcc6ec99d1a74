// Splitting a Windows command line into arguments, for the POSIX launcher (which must hand
// execve an argument vector) and anything else that has to read such a line.
#pragma once

#include <string>
#include <vector>

namespace n_pov::n_system {

// The first token is the program name: taken literally up to the next blank, or, when it
// starts with a double quote, up to the closing quote. It is empty when the line starts with
// a blank, as every tool command line of the engine does (the tool's path goes separately).
// The result therefore always holds at least that first token.
//
// The other arguments are separated by runs of blanks (space, tab). Inside an argument:
//  - 2n backslashes followed by a double quote give n backslashes, and the quote switches
//    quoted mode (in which blanks belong to the argument);
//  - 2n+1 backslashes followed by a double quote give n backslashes and a literal quote;
//  - backslashes not followed by a quote stay as they are;
//  - inside quoted mode, two double quotes in a row give one literal quote and quoted mode
//    goes on (the rule of the current Microsoft C runtime).
// A pair of quotes with nothing between them is an empty argument.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

}  // namespace n_pov::n_system
