// Command-line paths made absolute against the current folder: a task needs a full path.
#pragma once

#include <string>

namespace n_pov {

// Absolute and lexically normal ("a/./b/../c" becomes "a/c"); the path as given when the
// current folder cannot be had.
std::wstring AbsolutePath(const std::wstring& path);

}  // namespace n_pov
