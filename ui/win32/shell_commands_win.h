// Opening a task's files with the shell: its player or editor, the "Open with" chooser when
// no program is registered, Explorer with the file selected.
#pragma once

#include <string>

#include "engine/task.h"

namespace n_pov {

void ShellOpen(const std::wstring& path);
// The result once it exists, else the source.
void ShowInFolder(const Task& task);

}  // namespace n_pov
