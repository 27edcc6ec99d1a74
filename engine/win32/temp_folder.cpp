// The per-task temp folder on Win32: in the root of the source's drive, where hard links to
// the source can be made; deleted through the shell, which also removes read-only files.
#include <windows.h>
#include <shellapi.h>

#include "engine/child_process.h"

namespace n_pov {

namespace {

constexpr int kDeleteAttempts = 60;
constexpr DWORD kDeletePauseMs = 200;

bool Present(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::wstring TempFolderFor(const std::wstring& sourcePath) {
  const std::size_t backslash = sourcePath.find(L'\\');
  const std::wstring root = backslash == std::wstring::npos ? std::wstring() : sourcePath.substr(0, backslash + 1);
  return root + L"TEMP Kivo Encoder\\";
}

std::uint32_t DeleteFolder(const std::wstring& folder) {
  if (folder.empty() || !Present(folder)) return 0;

  // The shell takes a list ended by an empty name; its names carry no trailing backslash.
  std::wstring list = folder;
  if (list.back() == L'\\') list.pop_back();
  list.push_back(L'\0');
  list.push_back(L'\0');

  // A tool that was just killed may still hold its files for a moment: retry for about 12 s.
  int result = 0;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;  // 0x414
    result = SHFileOperationW(&operation);
    Sleep(kDeletePauseMs);
    if (!Present(folder)) break;
  }
  // Gone is gone, whatever the last call said about a part that vanished meanwhile.
  return Present(folder) ? static_cast<std::uint32_t>(result) : 0;
}

}  // namespace n_pov
