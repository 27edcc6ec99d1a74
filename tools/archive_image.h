// The tool archive's byte layout and the steps that turn its bytes into the unpacked image.
// Nothing here touches files or resources, so every check runs on plain byte buffers.
//
// Archive (resource 106): U (u32 LE) | 5 LZMA property bytes | 7 reserved bytes | raw LZMA1 stream.
// Image (U bytes):        eleven sizes (u32 LE, tool-table order) | the files back to back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "system/file.h"
#include "tools/tool_archive.h"

namespace n_pov {

constexpr std::uint32_t kToolArchiveResourceId = 106;
constexpr std::size_t kArchiveHeaderBytes = 16;
constexpr std::size_t kArchivePropertiesOffset = 4;
constexpr std::size_t kLzmaPropertyBytes = 5;
constexpr std::size_t kSizeTableBytes = 4 * kToolCount;  // 44

struct t_ArchiveHeader {
  std::uint32_t unpackedSize = 0;  // U
  std::array<std::uint8_t, kLzmaPropertyBytes> properties{};
  const std::uint8_t* stream = nullptr;
  std::size_t streamSize = 0;
};

// False when the bytes cannot hold the header, or U cannot hold the size table.
bool ParseToolArchiveHeader(const std::uint8_t* begin, const std::uint8_t* end,
                            t_ArchiveHeader& header);

// One-call decode into [image, image + header.unpackedSize). True only when the decoder accepts
// the properties, reports success and the stream ends exactly where the image is complete:
// without a checksum in the format, that is the test that catches a damaged stream.
bool DecodeToolArchive(const t_ArchiveHeader& header, std::uint8_t* image, std::size_t capacity);

struct t_ToolBytes {
  const std::uint8_t* begin = nullptr;
  std::uint32_t size = 0;
};
using t_ToolBytesTable = std::array<t_ToolBytes, kToolCount>;

// Splits a decoded image into the eleven files. True only when 44 + the sum of the sizes is
// exactly imageSize (summed in 64 bits, so no size can wrap the total).
bool SplitToolImage(const std::uint8_t* image, std::size_t imageSize, t_ToolBytesTable& tools);

// The three steps together, the image in a fresh page buffer of U bytes (pages are only
// touched as the decoder writes them, so an absurd U costs no time). False for anything
// short of a complete, consistent image, also when the buffer cannot be had.
bool ReadToolArchive(const std::uint8_t* begin, const std::uint8_t* end,
                     n_system::t_PageBuffer& image, t_ToolBytesTable& tools);

}  // namespace n_pov
