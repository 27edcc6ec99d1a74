// The eleven tools carried in the program's archive (resource 106) and their unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool_stamps.h"

namespace n_pov {

constexpr std::size_t kToolCount = 11;
enum ToolIndex : std::uint8_t {
  kToolX264_8 = 0,
  kToolX264_10 = 1,
  kToolX265_8 = 2,
  kToolX265_10 = 3,
  kToolAudioEncoder = 4,  // neroAAC
  kToolMuxer = 5,         // lsmash
  kToolProxy = 6,         // zizivav
  // 7..10: the proxy's four media libraries
};
constexpr std::size_t kUserOverridableTools = 6;  // rows 0..5 may be replaced beside the program

// File names in archive order; one definition per platform (tools/win32, tools/posix).
extern const wchar_t* const kToolNames[kToolCount];

// Writes the tools into `folder` (ending in the path separator) and fills the ToolSet
// with eleven full paths; user copies of rows 0..5 beside the program win. `stamps`, when
// given, records what each tool written was. `rows`, when not empty, names the only rows to
// write again into a folder unpacked before (the ToolSet and stamps keep the others).
bool UnpackTools(ToolSet& tools, const std::wstring& folder, ToolStamps* stamps = nullptr,
                 const std::vector<bool>& rows = {});

}  // namespace n_pov
