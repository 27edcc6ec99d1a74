// Parsing, decoding and splitting of the tool archive; see archive_image.h for the layout.
#include "tools/archive_image.h"

#include <cstdlib>
#include <new>

// LzmaDec.h declares C functions without a C++ guard; Types.h comes first so that the
// windows.h it pulls in on Win32 stays outside the extern "C" block.
#include "Types.h"
extern "C" {
#include "LzmaDec.h"
}

namespace n_pov {
namespace {

std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The decoder's probability tables come from the ordinary heap; the dictionary is the image
// itself, so even a 64 MiB dictionary costs nothing extra here.
void* AllocateFromHeap(void*, std::size_t size) { return std::malloc(size); }
void ReturnToHeap(void*, void* address) { std::free(address); }

}  // namespace

bool ParseToolArchiveHeader(const std::uint8_t* begin, const std::uint8_t* end,
                            t_ArchiveHeader& header) {
  if (begin == nullptr || end < begin ||
      static_cast<std::size_t>(end - begin) < kArchiveHeaderBytes) {
    return false;
  }
  header.unpackedSize = ReadU32(begin);
  if (header.unpackedSize < kSizeTableBytes) return false;
  for (std::size_t i = 0; i < kLzmaPropertyBytes; ++i) {
    header.properties[i] = begin[kArchivePropertiesOffset + i];
  }
  header.stream = begin + kArchiveHeaderBytes;
  header.streamSize = static_cast<std::size_t>(end - begin) - kArchiveHeaderBytes;
  return true;
}

bool DecodeToolArchive(const t_ArchiveHeader& header, std::uint8_t* image, std::size_t capacity) {
  if (image == nullptr || capacity < header.unpackedSize || header.stream == nullptr) return false;
  ISzAlloc heap = {AllocateFromHeap, ReturnToHeap};
  SizeT written = header.unpackedSize;
  SizeT consumed = header.streamSize;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result =
      LzmaDecode(image, &written, header.stream, &consumed, header.properties.data(),
                 static_cast<unsigned>(kLzmaPropertyBytes), LZMA_FINISH_END, &status, &heap);
  // A stream that stops early reports NEEDS_MORE_INPUT or NOT_FINISHED; one whose range coder does
  // not close cleanly after U bytes is an error. Both an end mark and a clean stop are accepted.
  return result == SZ_OK && written == header.unpackedSize &&
         (status == LZMA_STATUS_FINISHED_WITH_MARK ||
          status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
}

bool SplitToolImage(const std::uint8_t* image, std::size_t imageSize, t_ToolBytesTable& tools) {
  if (image == nullptr || imageSize < kSizeTableBytes) return false;
  std::uint64_t total = kSizeTableBytes;
  for (std::size_t i = 0; i < kToolCount; ++i) total += ReadU32(image + 4 * i);
  if (total != imageSize) return false;
  const std::uint8_t* p = image + kSizeTableBytes;
  for (std::size_t i = 0; i < kToolCount; ++i) {
    tools[i].begin = p;
    tools[i].size = ReadU32(image + 4 * i);
    p += tools[i].size;
  }
  return true;
}

bool ReadToolArchive(const std::uint8_t* begin, const std::uint8_t* end,
                     n_system::t_PageBuffer& image, t_ToolBytesTable& tools) {
  t_ArchiveHeader header;
  if (!ParseToolArchiveHeader(begin, end, header)) return false;
  try {
    image.Allocate(header.unpackedSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return DecodeToolArchive(header, image.Data(), image.Size()) &&
         SplitToolImage(image.Data(), header.unpackedSize, tools);
}

}  // namespace n_pov
