// Builds the program's tool archive from the eleven tool files: the image (size table + files)
// compressed into a raw LZMA1 stream behind the 16-byte header that UnpackTools reads.
// Shared by the build-time writer (a program for the build machine) and the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace n_pov {

struct t_ArchiveOptions {
  unsigned literalContextBits = 8;   // lc; the unpacker's decoder takes the full 0..8 range
  unsigned literalPositionBits = 0;  // lp
  unsigned positionBits = 0;         // pb
  std::uint32_t dictionaryBytes = 64u << 20;
  int level = 9;         // 0..9: match-finder effort, as in the SDK's encoder
  bool endMark = false;  // U in the header already says where the stream ends
};

using t_LzmaProperties = std::array<std::uint8_t, 5>;

// The unpacked image: eleven little-endian sizes, then the files back to back.
// False (with a message) when the count is wrong or the image would not fit 32 bits.
bool BuildToolImage(const std::vector<std::vector<std::uint8_t>>& files,
                    std::vector<std::uint8_t>& image, std::string& error);

// A raw LZMA1 stream of `size` bytes and the property bytes that describe it.
bool EncodeLzmaStream(const std::uint8_t* data, std::size_t size, const t_ArchiveOptions& options,
                      t_LzmaProperties& properties, std::vector<std::uint8_t>& stream,
                      std::string& error);

// Header (U, properties, seven zero bytes) followed by the stream of `image`.
bool EncodeToolArchive(const std::vector<std::uint8_t>& image, const t_ArchiveOptions& options,
                       std::vector<std::uint8_t>& archive, std::string& error);

}  // namespace n_pov
