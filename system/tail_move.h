// Scratch size used when MapWrite moves the rest of a file: 32 MiB.
#pragma once

#include <cstdint>

namespace n_pov::n_system {

constexpr std::uint64_t kTailMoveChunk = 32ull * 1024 * 1024;

}  // namespace n_pov::n_system
