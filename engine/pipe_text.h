// Tool output as the log shows it.
#pragma once

#include <cstdint>
#include <string>

#include "system/child_process.h"

namespace n_pov {

// Reads n bytes (which BytesWaiting reported) and widens each byte to one unit.
std::wstring ReadWaiting(n_system::t_PipeHandle pipe, std::uint32_t n);

}  // namespace n_pov
