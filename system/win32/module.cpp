// Resources, existence tests and the program's own path through the W functions.
#include <windows.h>

#include <vector>

#include "system/file.h"

namespace n_pov::n_system {

// Searches the running executable's own resources, since the module handle is null. On success it
// returns error 0 and a range into the loaded resource data. If any step fails, including an empty
// resource, it returns GetLastError with an empty range.
std::pair<std::uint32_t, t_ByteRange> LoadRcData(std::uint32_t id, const wchar_t* type) {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (info) {
    const DWORD size = SizeofResource(nullptr, info);
    if (size) {
      HGLOBAL loaded = LoadResource(nullptr, info);
      if (loaded) {
        const void* data = LockResource(loaded);
        if (data) {
          const auto* begin = static_cast<const std::uint8_t*>(data);
          return {0, {begin, begin + size}};
        }
      }
    }
  }
  return {GetLastError(), {}};
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// When the path is cut, GetModuleFileNameW returns exactly the buffer size, so the buffer grows by
// half and the call is retried: 260, then 390, then 585. A return of 0 yields an empty string.
std::wstring ModulePath() {
  std::vector<wchar_t> buffer(260);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length != size) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 3 / 2);  // the path was cut
  }
}

}  // namespace n_pov::n_system
