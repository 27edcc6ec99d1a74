// The eleven tools carried in the program's archive (resource 106) and their unpacking.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bundle/tool_table.h"
#include "tools/tool_stamps.h"

namespace n_pov {

// The rows before the proxy (encoders, AAC encoder, muxer) may be replaced beside the program.
constexpr std::size_t kUserOverridableTools = kToolProxy;

// File names in archive order, this platform's from bundle/tool_table.txt (tool_names.cpp.in).
extern const wchar_t* const kToolNames[kToolCount];

// Writes the tools into `folder` (ending in the path separator) and fills the ToolSet
// with eleven full paths; user copies of rows 0..5 beside the program win. `stamps`, when
// given, records what each tool written was. `rows`, when not empty, names the only rows to
// write again into a folder unpacked before (the ToolSet and stamps keep the others).
bool UnpackTools(ToolSet& tools, const std::wstring& folder, t_ToolStamps* stamps = nullptr,
                 const std::vector<bool>& rows = {});

}  // namespace n_pov
