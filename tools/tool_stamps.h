// What each unpacked tool was as it was written. A process keeps the tools of one task in its
// temporary folder for the next; before it runs them again it checks them against these, so
// a tool replaced or cut short meanwhile is written again instead of being run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace n_pov {

using ToolSet = std::vector<std::wstring>;

struct t_ToolStamp {
  bool written = false;  // false: a user copy beside the program is used instead
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
};
using t_ToolStamps = std::vector<t_ToolStamp>;  // one per row of the tool table

// A fast 64-bit checksum: it tells a changed file from the one written, nothing more.
std::uint64_t ToolChecksum(const std::uint8_t* bytes, std::size_t size);

// For each row, whether the written tool is missing or differs from its stamp now. Rows
// not written are never changed. `tools` and `stamps` come from the same unpacking.
std::vector<bool> ChangedTools(const ToolSet& tools, const t_ToolStamps& stamps);

}  // namespace n_pov
