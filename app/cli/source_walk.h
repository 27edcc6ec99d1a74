// Turning the command line's paths into source files, as the window adds dropped paths:
// folders are walked to any depth, and only names ending in .avi or .avs (any case) are kept.
// The program's own temporary folders met on the way are not entered.
#pragma once

#include <string>
#include <vector>

namespace n_pov {

struct SourceWalk {
  std::vector<std::wstring> sources;   // absolute paths, in argument order, folders sorted by name
  std::vector<std::wstring> skipped;   // arguments that are neither a folder nor an .avi/.avs name
};

// Relative arguments are made absolute against the current folder: a task needs a full path.
// A name ending in .avi/.avs that does not exist is kept (its task fails: source missing).
SourceWalk WalkSources(const std::vector<std::wstring>& paths);

}  // namespace n_pov
