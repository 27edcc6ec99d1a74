// The folder part of a path as ModuleFolder cuts it; apart so the rule can be tested
// with paths the test program does not have.
#pragma once

#include <string>

namespace n_pov::n_system {

// Everything up to and including the last separator; the separator alone when there is none.
std::wstring FolderOf(const std::wstring& path);

}  // namespace n_pov::n_system
