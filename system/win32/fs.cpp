// File-system and process facts through the W functions.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "system/fs.h"

namespace n_pov::n_system {

const wchar_t kPathSeparator = L'\\';
const wchar_t* const kNullDevice = L"NUL";
const bool kPathsIgnoreCase = true;

std::uint32_t LastSystemError() { return GetLastError(); }

void SetLastSystemError(std::uint32_t code) { SetLastError(code); }

bool IsCrossDeviceError(std::uint32_t code) { return code == ERROR_NOT_SAME_DEVICE; }

bool CreateFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

bool CreateHardLink(const std::wstring& link, const std::wstring& existing) {
  // CreateHardLinkW names the link itself when `existing` is a symbolic link; its target is
  // the file meant. Other paths are used as given (a mapped drive stays a drive letter).
  std::wstring target = existing;
  const DWORD attributes = GetFileAttributesW(existing.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const std::wstring resolved = ResolvedPath(existing);
    if (!resolved.empty()) target = resolved;
  }
  return ::CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != 0;
}

std::wstring ResolvedPath(const std::wstring& path) {
  // Opening follows links and junctions; the handle's final name is the one the system uses.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= name.size()) {
    name.assign(length + 1, L'\0');
    length = GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()),
                                       FILE_NAME_NORMALIZED);
  }
  CloseHandle(file);
  if (length == 0 || length >= name.size()) return std::wstring();
  name.resize(length);
  // "\\?\C:\..." and "\\?\UNC\server\share\..." become the usual forms.
  if (name.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + name.substr(8);
  if (name.compare(0, 4, L"\\\\?\\") == 0) return name.substr(4);
  return name;
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

bool RemoveEmptyFolder(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) != 0; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

PathKind KindOf(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  // Devices and pipes are named in the device namespace; never opened here.
  if (path.compare(0, 4, L"\\\\.\\") == 0 || (attributes & FILE_ATTRIBUTE_DEVICE)) {
    return PathKind::kOther;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link on a volume: its target's attributes, found through a handle without access.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return PathKind::kMissing;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return PathKind::kOther;
    attributes = information.dwFileAttributes;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kRegular;
}

std::uint32_t HardLinkCount(const std::wstring& path) {
  HANDLE file = CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (!known || (information.dwFileAttributes & notPlain)) return 0;
  return information.nNumberOfLinks;
}

bool NameIgnoresCase(const std::wstring&) { return true; }

bool IsInUseError(std::uint32_t code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

void SleepMilliseconds(std::uint32_t ms) { Sleep(ms); }

std::vector<t_FolderItem> ListFolder(const std::wstring& folder) {
  std::vector<t_FolderItem> items;
  std::wstring pattern = folder;
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((pattern + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return items;
  do {
    const std::wstring name = entry.cFileName;
    if (name.empty() || name == L"." || name == L"..") continue;
    t_FolderItem item;
    item.name = name;
    item.isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    item.isSpecial = !item.isFolder && (entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
    items.push_back(item);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return items;
}

std::FILE* OpenExclusiveForWrite(const std::wstring& path) {
  // A link of that name goes first: CREATE_ALWAYS would write through it to its target.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !DeleteFileW(path.c_str())) {
    return nullptr;
  }
  // Share mode read-only: another program may look at the file but not write it, and
  // one that holds it without sharing makes this open fail.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
