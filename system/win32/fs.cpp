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

bool IsNoHardLinkError(std::uint32_t code) {
  // FAT and exFAT answer "not supported" or "invalid function" (some network servers too);
  // a share whose rules forbid links, "access denied".
  switch (code) {
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_WRITE_PROTECT: return true;
    default: return false;
  }
}

std::wstring SystemErrorText(std::uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out =
      length && text ? std::wstring(text, length) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!out.empty() &&
         (out.back() == L'\n' || out.back() == L'\r' || out.back() == L'.' || out.back() == L' ')) {
    out.pop_back();
  }
  return out;
}

const std::uint32_t kNameTooLongError = ERROR_FILENAME_EXCED_RANGE;

// Folders' read-only attribute means nothing to Windows; only a read-only volume is known
// beforehand.
std::uint32_t FolderWriteError(const std::wstring& folder) {
  wchar_t root[MAX_PATH + 1];
  DWORD flags = 0;
  if (!GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    return 0;
  }
  return (flags & FILE_READ_ONLY_VOLUME) ? ERROR_WRITE_PROTECT : 0;
}

std::size_t MaxNameLength(const std::wstring& folder) {
  wchar_t root[MAX_PATH + 1];
  DWORD length = 0;
  if (!GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, &length, nullptr, nullptr, 0) ||
      length == 0) {
    return 255;
  }
  return length;
}

std::size_t NativeNameLength(const std::wstring& name) { return name.size(); }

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

bool RenameOver(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameToNew(const std::wstring& from, const std::wstring& to) {
  // Without MOVEFILE_COPY_ALLOWED another volume fails with ERROR_NOT_SAME_DEVICE.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool CopyToNew(const std::wstring& from, const std::wstring& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), TRUE)) {
    const DWORD error = GetLastError();
    // A name that was taken is someone's file; anything else left half a copy.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) DeleteFileW(to.c_str());
    SetLastError(error);
    return false;
  }
  // On the disk before a rename makes it a result: a crash must not leave an empty one.
  HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (file != INVALID_HANDLE_VALUE) {
    if (!FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
  }
  if (error == 0) return true;
  DeleteFileW(to.c_str());
  SetLastError(error);
  return false;
}

std::wstring UserTempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(buffer, length) : L"C:\\";
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

bool RemoveEmptyFolder(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) != 0; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

t_PathKind KindOf(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES) return t_PathKind::kMissing;
  // Devices and pipes are named in the device namespace; never opened here.
  if (path.compare(0, 4, L"\\\\.\\") == 0 || (attributes & FILE_ATTRIBUTE_DEVICE)) {
    return t_PathKind::kOther;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link on a volume: its target's attributes, found through a handle without access.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return t_PathKind::kMissing;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return t_PathKind::kOther;
    attributes = information.dwFileAttributes;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? t_PathKind::kFolder : t_PathKind::kRegular;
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

std::uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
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
