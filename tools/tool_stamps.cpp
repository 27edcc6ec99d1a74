/*
 * Checksums each written tool and later tests the files on disk against those stamps. ToolChecksum
 * folds the bytes in 8-byte words, then a zero-padded tail. ChangedTools checks cheap facts first
 * (the file exists, its size matches) and only then maps the file and recomputes the checksum.
 */
#include "tools/tool_stamps.h"

#include <cstring>

#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kMultiplier;
  return h ^ (h >> 29);
}

// The file's checksum, or false when it cannot be read whole.
bool FileChecksum(const std::wstring& path, std::uint64_t size, std::uint64_t& checksum) {
  try {
    n_system::t_File file;
    file.name = path;
    file.Open();
    // The size is checked again after opening, so a file that changed size since FileSize reports
    // a change instead of being mapped at the wrong length.
    if (file.Size() != size) return false;
    const n_system::t_ByteRange bytes = file.MapRead(size, 0);
    checksum = ToolChecksum(bytes.begin, static_cast<std::size_t>(size));
    file.Close();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::uint64_t ToolChecksum(const std::uint8_t* bytes, std::size_t size) {
  // Seeding with the size matters because the tail is zero-padded: "ab" and "ab\0" fold the same
  // tail word, but start from 2 and 3.
  std::uint64_t h = size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = Mix(h, word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes + i, size - i);
  return Mix(h, tail);
}

std::vector<bool> ChangedTools(const ToolSet& tools, const t_ToolStamps& stamps) {
  std::vector<bool> changed(stamps.size(), false);
  for (std::size_t row = 0; row < stamps.size() && row < tools.size(); ++row) {
    const t_ToolStamp& stamp = stamps[row];
    // Rows served by a user copy keep false.
    if (!stamp.written) continue;
    std::uint64_t checksum = 0;
    // Opening would make a missing file: only an existing one of the written size is read.
    changed[row] = !n_system::FileExists(tools[row]) ||
                   n_system::FileSize(tools[row]) != stamp.size ||
                   !FileChecksum(tools[row], stamp.size, checksum) || checksum != stamp.checksum;
  }
  return changed;
}

}  // namespace n_pov
