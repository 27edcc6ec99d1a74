// The platform-independent half of t_File and t_PageBuffer: range tests, overflow
// guards and the region moves of MapWrite. The backends supply the system calls; the
// operation codes of t_File::t_BadOperation are t_File::t_Operation (system/file.h).
#include <algorithm>
#include <cstring>
#include <new>

#include "system/file.h"
#include "system/folder_of.h"
#include "system/fs.h"
#include "system/pages.h"
#include "system/tail_move.h"

namespace n_pov::n_system {
namespace {

std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw t_OverflowError();
  return sum;
}

std::uint64_t Subtract(std::uint64_t a, std::uint64_t b) {
  std::uint64_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) throw t_OverflowError();
  return difference;
}

// The runtime's own text for a failed allocation on Windows; kept the same everywhere.
class t_BadAllocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

constexpr std::uint32_t kModeRead = 2;
constexpr std::uint32_t kModeWrite = 4;

}  // namespace

// ---- t_File ----

t_File::~t_File() { Close(); }

void t_File::Throw(t_Operation operation, std::uint32_t systemError) const {
  throw t_BadOperation{operation, systemError, name};
}

void t_File::RangeTest(std::uint64_t offset, std::uint64_t length) const {
  if (offset > size_) Throw(t_Operation::kOffsetPastEnd, LastSystemError());
  if (Add(offset, length) > size_) Throw(t_Operation::kRangePastEnd, LastSystemError());
}

void t_File::ApplyLength() {
  try {
    SetSystemLength();
  } catch (const t_BadOperation&) {
    // Without a mapping the object is unusable; close it rather than leave it half open.
    Close();
    throw;
  }
}

void t_File::MapView(std::uint64_t length, std::uint64_t offset) {
  const std::uint64_t granularity = AllocationGranularity();
  const std::uint64_t remainder = offset % granularity;
  const std::uint64_t viewLength = Add(remainder, length);
  if (viewLength > SIZE_MAX) throw t_OverflowError();
  // A zero-length request needs no view; an empty file has nothing to map.
  if (length == 0) return;
  void* base = SystemMapView(offset - remainder, viewLength, (mode_ & kModeWrite) != 0);
  viewBase_ = base;
  viewLength_ = viewLength;
  dataBegin_ = static_cast<std::uint8_t*>(base) + remainder;
  dataEnd_ = dataBegin_ + length;
}

t_ByteRange t_File::MapRead(std::uint64_t length, std::uint64_t offset) {
  Unmap();
  if (mode_ < kModeRead) Throw(t_Operation::kModeForbids, LastSystemError());
  RangeTest(offset, length);
  MapView(length, offset);
  return {dataBegin_, dataEnd_};
}

// Copies `length` bytes from offset `from` to offset `to` through a bounded scratch block,
// chunk by chunk, in the direction that never overwrites bytes still to be read.
void t_File::MoveTail(std::uint64_t from, std::uint64_t to, std::uint64_t length) {
  const std::uint64_t chunk = tailMoveChunk_;
  t_PageBuffer scratch(static_cast<std::size_t>(std::min(length, chunk)));
  std::uint64_t remaining = length;
  while (remaining > 0) {
    const std::uint64_t c = std::min(remaining, chunk);
    // Moving towards the end: take the last chunk first. Towards the start: the first.
    const std::uint64_t k = to > from ? remaining - c : length - remaining;
    const t_ByteRange source = MapRead(c, from + k);
    std::memcpy(scratch.Data(), source.begin, static_cast<std::size_t>(c));
    Unmap();
    RangeTest(to + k, c);
    MapView(c, to + k);
    std::memcpy(dataBegin_, scratch.Data(), static_cast<std::size_t>(c));
    remaining -= c;
  }
  Unmap();
}

t_MutableRange t_File::MapWrite(std::uint64_t newLength, std::uint64_t oldLength,
                                std::uint64_t offset) {
  Unmap();
  if (mode_ < kModeWrite) Throw(t_Operation::kModeForbids, LastSystemError());
  RangeTest(offset, oldLength);
  if (newLength > oldLength) {
    const std::uint64_t growth = newLength - oldLength;
    size_ = Add(size_, growth);
    ApplyLength();
    const std::uint64_t tail = size_ - offset - newLength;
    if (tail > 0) MoveTail(offset + oldLength, offset + newLength, tail);
  } else if (newLength < oldLength) {
    const std::uint64_t shrink = oldLength - newLength;
    const std::uint64_t tail = size_ - offset - oldLength;
    if (tail > 0) MoveTail(offset + oldLength, offset + newLength, tail);
    size_ = Subtract(size_, shrink);
    ApplyLength();
  }
  RangeTest(offset, newLength);
  MapView(newLength, offset);
  return {dataBegin_, dataEnd_};
}

// ---- t_PageBuffer ----

t_PageBuffer::t_PageBuffer(std::size_t bytes) { Allocate(bytes); }

t_PageBuffer::~t_PageBuffer() { Release(); }

t_PageBuffer::t_PageBuffer(t_PageBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

t_PageBuffer& t_PageBuffer::operator=(t_PageBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void t_PageBuffer::Discard(std::size_t offset, std::size_t bytes) {
  if (offset >= size_) return;
  bytes = std::min(bytes, size_ - offset);
  const std::size_t page = PageSize();
  const std::size_t first = (offset + page - 1) / page * page;  // whole pages only
  const std::size_t end = (offset + bytes) / page * page;
  if (end > first) DiscardPages(data_ + first, end - first);
}

void t_PageBuffer::Allocate(std::size_t bytes) {
  Release();
  // The system allocators refuse an empty block; an empty holder is the useful answer.
  if (bytes == 0) return;
  void* block = AllocatePages(bytes);
  if (!block) throw t_BadAllocation();
  data_ = static_cast<std::uint8_t*>(block);
  size_ = bytes;
}

void t_PageBuffer::Release() {
  if (data_) FreePages(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

// ---- paths ----

bool HasExtension(const wchar_t* path, std::size_t length, const wchar_t* ext) {
  if (length < 5 || path[length - 4] != L'.') return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const wchar_t c = path[length - 3 + i];
    if (c != ext[i] && c != static_cast<wchar_t>(ext[i] + 32)) return false;
  }
  return true;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t cut = path.rfind(kPathSeparator);
  if (cut == std::wstring::npos) return std::wstring(1, kPathSeparator);
  return path.substr(0, cut + 1);
}

std::wstring ModuleFolder() { return FolderOf(ModulePath()); }

}  // namespace n_pov::n_system
