// t_File on Win32: a file handle, one file mapping object over the whole file, and views.
#include <windows.h>

#include "system/file.h"

namespace n_pov::n_system {
namespace {

// file_ and mapping_ store handles as integers; these two casts convert between that form and
// HANDLE.
HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Closes a freshly created handle when Open fails after CreateFileW.
class t_HandleGuard {
 public:
  explicit t_HandleGuard(HANDLE handle) : handle_(handle) {}
  ~t_HandleGuard() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // Hands the handle to the caller and leaves INVALID_HANDLE_VALUE, so the destructor then closes
  // nothing.
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// The closed state is file_ at INVALID_HANDLE_VALUE with no mapping; Close tests exactly that.
t_File::t_File() : file_(FromHandle(INVALID_HANDLE_VALUE)), mapping_(0) {}

std::uint64_t t_File::AllocationGranularity() {
  // Queried once on the first call and cached; function-local static initialization is
  // thread-safe. MapViewOfFile offsets must be multiples of this value.
  static const std::uint64_t granularity = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::uint64_t>(info.dwAllocationGranularity);
  }();
  return granularity;
}

void t_File::Open() {
  // Closing first means a second Open never leaks the earlier handles.
  Close();
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) Throw(t_Operation::kOpen, GetLastError());
  // From here on, a failing step leaves the guard to close the new file.
  t_HandleGuard guard(file);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) Throw(t_Operation::kReadSize, GetLastError());
  HANDLE mapping = nullptr;
  // A maximum size of 0 makes CreateFileMappingW use the file's current length, and that fails for
  // an empty file, so an empty file keeps mapping_ at 0.
  if (size.QuadPart > 0) {
    mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping) Throw(t_Operation::kCreateMapping, GetLastError());
  }
  file_ = FromHandle(guard.Release());
  mapping_ = FromHandle(mapping);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  mode_ = 20;
}

void t_File::Close() {
  // Returns at once when already closed, so a second Close does nothing.
  if (AsHandle(file_) == INVALID_HANDLE_VALUE) return;
  Unmap();
  if (mapping_) {
    CloseHandle(AsHandle(mapping_));
    mapping_ = 0;
  }
  CloseHandle(AsHandle(file_));
  file_ = FromHandle(INVALID_HANDLE_VALUE);
  size_ = 0;
  mode_ = 0;
}

void t_File::Unmap() {
  if (!dataBegin_) return;
  // The view is unmapped through viewBase_, the address MapViewOfFile returned, not through
  // dataBegin_.
  UnmapViewOfFile(viewBase_);
  dataBegin_ = nullptr;
  dataEnd_ = nullptr;
  viewBase_ = nullptr;
  viewLength_ = 0;
}

void t_File::SetSystemLength() {
  // The old mapping's size was fixed at the file's former length, so it is dropped now and remade
  // below to cover size_.
  if (mapping_) {
    CloseHandle(AsHandle(mapping_));
    mapping_ = 0;
  }
  HANDLE file = AsHandle(file_);
  // The 64-bit size is split in two, e.g. 0x100000010 gives high 1 and low 0x10.
  LONG high = static_cast<LONG>(size_ >> 32);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(size_ & 0xFFFFFFFFu), &high, FILE_BEGIN);
  // 0xFFFFFFFF can also be a real low part of the position, so only a nonzero GetLastError marks
  // failure.
  if (low == INVALID_SET_FILE_POINTER) {
    const DWORD error = GetLastError();
    if (error != NO_ERROR) Throw(t_Operation::kSetPosition, error);
  }
  if (!SetEndOfFile(file)) Throw(t_Operation::kSetEnd, GetLastError());
  // Windows cannot map an empty file; like Open, an empty file simply has no mapping.
  if (size_ == 0) return;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (!mapping) Throw(t_Operation::kCreateMapping, GetLastError());
  mapping_ = FromHandle(mapping);
}

void* t_File::SystemMapView(std::uint64_t start, std::uint64_t length, bool writable) {
  const DWORD access = writable ? (FILE_MAP_READ | FILE_MAP_WRITE) : FILE_MAP_READ;
  // The offset is split like the size above; a length of 0 maps from start to the end of the
  // mapping.
  void* base = MapViewOfFile(AsHandle(mapping_), access, static_cast<DWORD>(start >> 32),
                             static_cast<DWORD>(start & 0xFFFFFFFFu), static_cast<SIZE_T>(length));
  if (!base) Throw(t_Operation::kMapView, GetLastError());
  return base;
}

}  // namespace n_pov::n_system
