// What the tools a task runs say about themselves. They are unpacked exactly as a task
// unpacks them (so a user's copy beside the program wins, as it would in a task), into a
// temporary folder claimed in the user's temporary folder, and the four encoder rows are
// started with --version the way a task starts them. Everything is removed again before
// the call returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool_archive.h"

namespace n_pov {

// One row of the tool table. Only the encoder rows (0 to 3) are started, with --version.
struct t_ToolAnswer {
  std::wstring path;             // the file a task would run
  bool besideProgram = false;    // a user's copy beside the program stands in for the carried one
  std::uint32_t startError = 0;  // not 0: it could not be started, for the system's reason
  bool ended = false;            // it ended before the deadline
  std::uint32_t exitCode = 0;
  std::string output;  // what it wrote to standard output, and to standard error
  std::string errors;
};

struct t_ToolVersionReport {
  bool unpacked = false;    // false: no folder could be claimed, or the archive not unpacked
  std::uint32_t error = 0;  // then the system's code for it
  bool interrupted = false;
  std::vector<t_ToolAnswer> tools;  // every row, in tool-table order, once unpacked
};

// Waits at most `deadlineMs` for the encoders' answers (they run side by side); an
// interrupt request ends the wait, and the tools still running are stopped.
t_ToolVersionReport AskToolVersions(std::uint32_t deadlineMs);

}  // namespace n_pov
