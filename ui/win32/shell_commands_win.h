// Opening things with the shell: a task's files with their player or editor, the "Open with"
// chooser when no program is registered, Explorer with the file selected; the project's pages
// in the browser.
#pragma once

#include <string>

#include "engine/task.h"

namespace n_pov {

void ShellOpen(const std::wstring& path);
// The result once it exists, else the source.
void ShowInFolder(const Task& task);
void OpenPage(const std::wstring& address);

}  // namespace n_pov
