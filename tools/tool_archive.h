// The eleven tools carried in the program's archive (resource 106) and their unpacking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

using ToolSet = std::vector<std::wstring>;

// Writes the tools into `folder` (ending in the path separator) and fills the ToolSet
// with eleven full paths; user copies of rows 0..5 beside the program win.
bool UnpackTools(ToolSet& tools, const std::wstring& folder);

}  // namespace n_pov
