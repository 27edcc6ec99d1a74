// The per-task temp folder on Win32: in the root of the source's drive, where hard links to
// the source can be made; deleted through the shell, which also removes read-only files.
//
// The folder's lock is a file inside it held open without sharing and deleted on close: a
// second opener, here or on another machine through a share, gets a sharing violation, and
// the system closes the handle (and so deletes the file) when the process ends.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "engine/temp_folder.h"

namespace n_pov {

namespace {

constexpr int kDeleteAttempts = 60;
constexpr DWORD kDeletePauseMs = 200;

bool Present(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `folder` ends in a backslash. The entries' full paths, the lock file left out.
std::vector<std::wstring> EntriesBesideLock(const std::wstring& folder) {
  std::vector<std::wstring> entries;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L".." || lstrcmpiW(name.c_str(), kTempFolderLockName) == 0) {
      continue;
    }
    entries.push_back(folder + name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return entries;
}

// One shell call over a list of full paths; the shell's result code.
int ShellDelete(const std::vector<std::wstring>& paths) {
  // The shell takes a list ended by an empty name; its names carry no trailing backslash.
  std::wstring list;
  for (std::wstring path : paths) {
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    list += path;
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;  // 0x414
  return SHFileOperationW(&operation);
}

}  // namespace

std::wstring TempFolderFor(const std::wstring& sourcePath) {
  const std::size_t backslash = sourcePath.find(L'\\');
  const std::wstring root =
      backslash == std::wstring::npos ? std::wstring() : sourcePath.substr(0, backslash + 1);
  return root + L"TEMP Kivo Encoder\\";
}

std::uint32_t DeleteFolder(const std::wstring& folder) {
  if (folder.empty() || !Present(folder)) return 0;

  // A tool that was just killed may still hold its files for a moment: retry for about 12 s.
  int result = 0;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    result = ShellDelete({folder});
    Sleep(kDeletePauseMs);
    if (!Present(folder)) break;
  }
  // Gone is gone, whatever the last call said about a part that vanished meanwhile.
  return Present(folder) ? static_cast<std::uint32_t>(result) : 0;
}

namespace n_temp_backend {

LockResult LockFolder(const std::wstring& folder, TempFolderClaim::LockHandle* lock,
                      std::uint32_t* error) {
  HANDLE file =
      CreateFileW((folder + kTempFolderLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    // Held open by its owner; a lock file being deleted at its owner's end answers
    // "access denied" for that moment, and counts as held too.
    return *error == ERROR_SHARING_VIOLATION || *error == ERROR_ACCESS_DENIED
               ? LockResult::kHeldElsewhere
               : LockResult::kFailed;
  }
  *lock = reinterpret_cast<TempFolderClaim::LockHandle>(file);
  return LockResult::kLocked;
}

std::uint32_t EmptyLockedFolder(const std::wstring& folder) {
  std::uint32_t result = 0;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    const std::vector<std::wstring> entries = EntriesBesideLock(folder);
    if (entries.empty()) return 0;
    for (const std::wstring& entry : entries) {
      const DWORD attributes = GetFileAttributesW(entry.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The shell removes a tree, read-only files in it included.
        if (const int shell = ShellDelete({entry})) result = static_cast<std::uint32_t>(shell);
        continue;
      }
      // A file of its own: the shell would refuse a read-only one.
      SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(entry.c_str())) result = GetLastError();
    }
    if (EntriesBesideLock(folder).empty()) return 0;
    Sleep(kDeletePauseMs);
  }
  return result != 0 ? result : ERROR_DIR_NOT_EMPTY;
}

void UnlockAndRemove(const std::wstring& folder, TempFolderClaim::LockHandle lock) {
  // Closing deletes the lock file; a process that opened a new one since keeps the folder
  // (it is not empty then, and RemoveDirectory leaves it).
  CloseHandle(reinterpret_cast<HANDLE>(lock));
  RemoveDirectoryW(folder.c_str());
}

}  // namespace n_temp_backend

}  // namespace n_pov
