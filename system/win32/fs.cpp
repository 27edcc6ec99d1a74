// File-system and process facts through the W functions.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "system/fs.h"

namespace n_pov::n_system {

const wchar_t kPathSeparator = L'\\';
const wchar_t* const kNullDevice = L"NUL";

std::uint32_t LastSystemError() { return GetLastError(); }

bool CreateFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

bool CreateHardLink(const std::wstring& link, const std::wstring& existing) {
  return ::CreateHardLinkW(link.c_str(), existing.c_str(), nullptr) != 0;
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void SleepMilliseconds(std::uint32_t ms) { Sleep(ms); }

std::FILE* OpenExclusiveForWrite(const std::wstring& path) {
  // Share mode read-only: another program may look at the file but not write it, and
  // one that holds it without sharing makes this open fail.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
  if (descriptor == -1) {
    CloseHandle(file);
    return nullptr;
  }
  _setmode(descriptor, _O_BINARY);
  std::FILE* stream = _wfdopen(descriptor, L"w+b");
  if (!stream) _close(descriptor);
  return stream;
}

std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(list[i]);
  LocalFree(list);
  return arguments;
}

// Windows keeps the command line itself; main's copy adds nothing.
void SetCommandLineArguments(int, char**) {}

}  // namespace n_pov::n_system
