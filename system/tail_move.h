// Scratch size used when MapWrite moves the rest of a file. Production keeps 32 MiB;
// tests lower it so that several chunks cross a small file.
#pragma once

#include <cstdint>

namespace n_pov::n_system {

constexpr std::uint64_t kTailMoveChunk = 32ull * 1024 * 1024;

std::uint64_t TailMoveChunk();
void SetTailMoveChunk(std::uint64_t bytes);  // 0 restores kTailMoveChunk

}  // namespace n_pov::n_system
