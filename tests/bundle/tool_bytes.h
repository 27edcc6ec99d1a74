// Bytes as the bundled tools pass them along, for tests that read or build them in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bundle/wire/video_settings_block.h"

namespace n_pov::n_test {

// Reads `bytes` from `at` on, as a pipe hands them over; `at` ends where reading stopped.
inline std::function<std::size_t(void*, std::size_t)> ReaderOver(
    const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  return [&bytes, &at](void* buffer, std::size_t size) {
    std::size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  };
}

// A settings block from the bytes as they travel, so a case can also hold bytes no code names.
inline t_VideoSettingsBlock Block(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                  std::uint8_t colorSpace, std::uint8_t subsampling,
                                  std::uint8_t standard, std::uint8_t inputRange,
                                  std::uint8_t outputRange, std::uint8_t resizeMethod) {
  const std::uint8_t tail[8] = {depth,      colorSpace,  subsampling,  standard,
                                inputRange, outputRange, resizeMethod, 0};
  t_VideoSettingsBlock block;
  std::memcpy(&block, &width, 4);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + 4, &height, 4);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&block) + 8, tail, 8);
  return block;
}

}  // namespace n_pov::n_test
