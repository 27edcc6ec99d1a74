// Memory-mapped files, page-allocated buffers, embedded resources and path tests.
// One interface for both platforms; system/win32 and system/posix implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "system/tail_move.h"

namespace n_pov::n_system {

// Thrown when 64-bit offset or length arithmetic would wrap; distinct from t_BadOperation.
class t_OverflowError : public std::overflow_error {
 public:
  t_OverflowError() : std::overflow_error("integer overflow") {}
};

struct t_ByteRange {
  const std::uint8_t* begin = nullptr;
  const std::uint8_t* end = nullptr;
};

struct t_MutableRange {
  std::uint8_t* begin = nullptr;
  std::uint8_t* end = nullptr;
};

// A file opened read-write for memory-mapped access; see the operation codes below.
class t_File {
 public:
  // What failed; the codes are fixed (1..9) and travel as 32 bits in the exception.
  enum class t_Operation : std::uint32_t {
    kOpen = 1,           // the file cannot be opened or created
    kReadSize = 2,       // its size cannot be read
    kCreateMapping = 3,  // the file mapping cannot be made
    kMapView = 4,        // a view cannot be mapped
    kOffsetPastEnd = 5,  // an offset lies beyond the end of the file
    kRangePastEnd = 6,   // a range ends beyond the end of the file
    kModeForbids = 7,    // the mode does not allow the access
    kSetPosition = 8,    // the file position cannot be set
    kSetEnd = 9,         // the end of the file cannot be set
  };

  class t_BadOperation {
   public:
    t_Operation operation;
    std::uint32_t systemError;  // GetLastError() / errno when the exception was made
    std::wstring fileName;
  };

  t_File();
  ~t_File();
  t_File(const t_File&) = delete;
  t_File& operator=(const t_File&) = delete;

  void Open();
  void Close();
  void Unmap();
  t_ByteRange MapRead(std::uint64_t length, std::uint64_t offset);
  t_MutableRange MapWrite(std::uint64_t newLength, std::uint64_t oldLength, std::uint64_t offset);

  std::uint64_t Size() const { return size_; }
  std::uint32_t Mode() const { return mode_; }

  std::wstring name;  // full path; set before Open

 private:
  // Portable parts (system/file.cpp).
  void ApplyLength();  // closes the file when the length cannot be applied
  void RangeTest(std::uint64_t offset, std::uint64_t length) const;
  void MapView(std::uint64_t length, std::uint64_t offset);
  void MoveTail(std::uint64_t from, std::uint64_t to, std::uint64_t length);
  [[noreturn]] void Throw(t_Operation operation, std::uint32_t systemError) const;

  // Backend parts (system/<platform>/file.cpp).
  void SetSystemLength();  // kSetPosition, kSetEnd, kCreateMapping
  void* SystemMapView(std::uint64_t start, std::uint64_t length, bool writable);  // kMapView
  static std::uint64_t AllocationGranularity();

  std::intptr_t file_;     // backend handle or descriptor; -1 when closed
  std::intptr_t mapping_;  // backend mapping handle; 0 when none
  std::uint8_t* dataBegin_ = nullptr;
  std::uint8_t* dataEnd_ = nullptr;
  void* viewBase_ = nullptr;
  std::uint64_t viewLength_ = 0;  // what POSIX munmap needs; unused on Win32
  std::uint64_t size_ = 0;
  std::uint32_t mode_ = 0;
  std::uint64_t tailMoveChunk_ = kTailMoveChunk;  // the scratch block of MoveTail

  friend class t_FileTestAccess;  // tests/system: smaller chunks, so moves cross small files
};

// One zero-filled block from the system's page allocator; single owner.
class t_PageBuffer {
 public:
  t_PageBuffer() = default;
  explicit t_PageBuffer(std::size_t bytes);  // throws std::bad_alloc ("bad allocation")
  ~t_PageBuffer();
  t_PageBuffer(t_PageBuffer&& other) noexcept;
  t_PageBuffer& operator=(t_PageBuffer&& other) noexcept;
  t_PageBuffer(const t_PageBuffer&) = delete;
  t_PageBuffer& operator=(const t_PageBuffer&) = delete;

  void Allocate(std::size_t bytes);  // releases the old block first
  void Release();
  // Hands the whole pages inside [offset, offset + bytes) back to the system while the
  // block lives on: a consumer that is done with the front of a large block keeps the
  // process small. Those bytes must not be used again.
  void Discard(std::size_t offset, std::size_t bytes);
  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Resource `id` of the named type "RT_RCDATA" (or another type name) of the program itself.
// Success: {0, bytes}. Failure: the range is {nullptr, nullptr} and the code is the system's
// last error, which may itself be 0: callers test the range.
std::pair<std::uint32_t, t_ByteRange> LoadRcData(std::uint32_t id,
                                                 const wchar_t* type = L"RT_RCDATA");

bool FileExists(const std::wstring& path);  // a folder counts as present
bool HasExtension(const wchar_t* path, std::size_t length, const wchar_t* ext);
inline bool HasExtension(const std::wstring& path, const wchar_t* ext) {
  return HasExtension(path.c_str(), path.size(), ext);
}
std::wstring ModulePath();
std::wstring ModuleFolder();  // ends with the path separator

}  // namespace n_pov::n_system
