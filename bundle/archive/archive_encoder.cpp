// The LZMA SDK encoder driven from memory to memory, and the archive framing around it.
#include "bundle/archive/archive_encoder.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "tools/tool_archive.h"

#include "LzmaEnc.h"

namespace n_pov {
namespace {

// The header is 4 bytes of unpacked size, then 5 property bytes, then 7 zero bytes: 4 + 5 + 7 =
// 16.
constexpr std::size_t kHeaderBytes = 16;

// The value is stored lowest byte first whatever the host's byte order, so 0x01020304 is written
// as 04 03 02 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void* AllocateFromHeap(void*, std::size_t size) { return std::malloc(size); }
void ReturnToHeap(void*, void* address) { std::free(address); }

// The SDK's stream interfaces are C structs of function pointers that receive the struct itself;
// each adapter keeps the interface first so the pointer converts back.
struct t_MemoryInput {
  ISeqInStream iface;
  const std::uint8_t* next;
  std::size_t left;
};

// Each call hands out at most the requested count and reports fewer once the input runs low; a
// count of 0 tells the encoder the input has ended. The copy is skipped for 0 bytes, so an empty
// input never passes its pointer to memcpy.
SRes ReadMemory(void* p, void* buf, std::size_t* size) {
  auto* in = static_cast<t_MemoryInput*>(p);
  const std::size_t n = *size < in->left ? *size : in->left;
  if (n != 0) std::memcpy(buf, in->next, n);
  in->next += n;
  in->left -= n;
  *size = n;
  return SZ_OK;
}

struct t_MemoryOutput {
  ISeqOutStream iface;
  // The vector belongs to the caller; this adapter only appends to it.
  std::vector<std::uint8_t>* bytes;
  bool failed;
};

std::size_t WriteMemory(void* p, const void* buf, std::size_t size) {
  auto* out = static_cast<t_MemoryOutput*>(p);
  // A throwing insert must not unwind through the SDK's C code, so the exception is caught here
  // and recorded in failed.
  try {
    const auto* b = static_cast<const std::uint8_t*>(buf);
    out->bytes->insert(out->bytes->end(), b, b + size);
    return size;
  } catch (...) {
    out->failed = true;
    return 0;  // the encoder turns a short write into SZ_ERROR_WRITE
  }
}

std::string ResultText(SRes result) {
  switch (result) {
    case SZ_ERROR_MEM: return "out of memory";
    case SZ_ERROR_PARAM: return "invalid encoder properties";
    case SZ_ERROR_WRITE: return "output could not be stored";
    default: return "encoder error " + std::to_string(result);
  }
}

}  // namespace

bool BuildToolImage(const std::vector<std::vector<std::uint8_t>>& files,
                    std::vector<std::uint8_t>& image, std::string& error) {
  // The unpacker's size table has a fixed count of entries, so any other number of files is
  // refused before anything is built.
  if (files.size() != kToolCount) {
    error = "the archive holds exactly " + std::to_string(kToolCount) + " files, not " +
            std::to_string(files.size());
    return false;
  }
  // The 4 * kToolCount bytes of the size table count towards the total. Each size, and the U in
  // the archive header, are 32-bit fields, so a larger total could not be written.
  std::uint64_t total = 4 * kToolCount;
  for (const auto& f : files) total += f.size();
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    error = "the files add up to more than 4 GiB";
    return false;
  }
  // The table is zero-filled first and its slots are written afterwards. The reserve lets the file
  // bytes be appended without reallocating.
  image.assign(4 * kToolCount, 0);
  image.reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < kToolCount; ++i) {
    PutU32(image.data() + 4 * i, static_cast<std::uint32_t>(files[i].size()));
  }
  for (const auto& f : files) image.insert(image.end(), f.begin(), f.end());
  return true;
}

bool EncodeLzmaStream(const std::uint8_t* data, std::size_t size, const t_ArchiveOptions& options,
                      t_LzmaProperties& properties, std::vector<std::uint8_t>& stream,
                      std::string& error) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.level = options.level;
  props.dictSize = options.dictionaryBytes;
  props.lc = static_cast<int>(options.literalContextBits);
  props.lp = static_cast<int>(options.literalPositionBits);
  props.pb = static_cast<int>(options.positionBits);
  props.writeEndMark = options.endMark ? 1 : 0;
  // The encoder is run on a single thread.
  props.numThreads = 1;
  // Only the level and the 4096-byte minimum dictionary are checked here. Out-of-range lc, lp or
  // pb are left to LzmaEnc_SetProps, which reports SZ_ERROR_PARAM.
  if (options.level < 0 || options.level > 9 || options.dictionaryBytes < (1u << 12)) {
    error = ResultText(SZ_ERROR_PARAM);
    return false;
  }

  ISzAlloc heap = {AllocateFromHeap, ReturnToHeap};
  CLzmaEncHandle encoder = LzmaEnc_Create(&heap);
  if (encoder == nullptr) {
    error = ResultText(SZ_ERROR_MEM);
    return false;
  }
  SRes result = LzmaEnc_SetProps(encoder, &props);
  // propertyBytes is in-out: it holds the 5-byte capacity going in and the count written coming
  // out.
  SizeT propertyBytes = properties.size();
  if (result == SZ_OK) result = LzmaEnc_WriteProperties(encoder, properties.data(), &propertyBytes);
  t_MemoryInput in{{ReadMemory}, data, size};
  t_MemoryOutput out{{WriteMemory}, &stream, false};
  // The stream is cleared so that it holds only this run's output, even when the caller reuses the
  // vector.
  stream.clear();
  if (result == SZ_OK) {
    result = LzmaEnc_Encode(encoder, &out.iface, &in.iface, nullptr, &heap, &heap);
  }
  // Once the encoder has been created, it is destroyed on every path, whether the encoding
  // succeeded or failed.
  LzmaEnc_Destroy(encoder, &heap, &heap);
  if (result != SZ_OK || out.failed) {
    // A failed append takes precedence over the SDK's result, so an exception thrown while storing
    // output is reported as a write failure.
    error = ResultText(out.failed ? SZ_ERROR_WRITE : result);
    return false;
  }
  return true;
}

bool EncodeToolArchive(const std::vector<std::uint8_t>& image, const t_ArchiveOptions& options,
                       std::vector<std::uint8_t>& archive, std::string& error) {
  if (image.size() > std::numeric_limits<std::uint32_t>::max()) {
    error = "the image is larger than 4 GiB";
    return false;
  }
  t_LzmaProperties properties{};
  std::vector<std::uint8_t> stream;
  if (!EncodeLzmaStream(image.data(), image.size(), options, properties, stream, error)) {
    return false;
  }
  // Zero-filling the 16 bytes leaves bytes 9 to 15 as the seven zero bytes after the properties.
  archive.assign(kHeaderBytes, 0);
  // This cast cannot truncate, because sizes above 32 bits were refused at the top of the
  // function.
  PutU32(archive.data(), static_cast<std::uint32_t>(image.size()));
  std::memcpy(archive.data() + 4, properties.data(), properties.size());
  archive.insert(archive.end(), stream.begin(), stream.end());
  return true;
}

}  // namespace n_pov
