// UnpackTools with its two outside inputs made explicit, so tests can hand it archive bytes
// and a stand-in for the program's folder.
#pragma once

#include <string>

#include "system/file.h"
#include "tools/tool_archive.h"

namespace n_pov {

// Decodes and checks `archive` completely before it touches the ToolSet or the disk; then
// writes every tool into `folder`, except rows 0..5 found in `programFolder`; `stamps` and
// `rows` as UnpackTools takes them.
bool UnpackToolArchive(n_system::t_ByteRange archive, ToolSet& tools, const std::wstring& folder,
                       const std::wstring& programFolder, t_ToolStamps* stamps = nullptr,
                       const std::vector<bool>& rows = {});

// Lets a freshly written tool be started: the execute bits on POSIX (files are created 0666 &
// ~umask), nothing on Windows. False when the file's mode cannot be read or changed.
bool MakeToolRunnable(const std::wstring& path);

}  // namespace n_pov
