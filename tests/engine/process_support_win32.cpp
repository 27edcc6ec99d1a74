/*
 * Win32 versions of the same helpers. The child is the .exe in the module folder, and handles are
 * counted by probing the handle table. A process's end is a wait on a SYNCHRONIZE handle. The
 * scratch folder gets a numbered name under the temporary path and is deleted by a recursive
 * search.
 */
#include <windows.h>

#include <string>

#include "system/file.h"
#include "tests/engine/process_support.h"

namespace n_pov::n_test {

std::wstring TestChildPath() { return n_system::ModuleFolder() + L"kivo-test-child.exe"; }

// Wine answers GetProcessHandleCount with 0, so the handle table is probed instead: handle
// values are multiples of 4 and a test program holds far fewer than this range.
std::uint32_t OpenHandleCount() {
  std::uint32_t count = 0;
  DWORD flags = 0;
  // This probes 4095 values, from 4 to 0x3FFC.
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

void ClosePipe(PipeHandle& pipe) {
  if (pipe != kNoPipe) CloseHandle(reinterpret_cast<HANDLE>(pipe));
  pipe = kNoPipe;
}

bool ProcessEnds(std::uint32_t processId, std::uint32_t timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  // When no handle can be opened for the id, the process counts as ended.
  if (!process) return true;
  // A timeout or a failed wait both give false.
  const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

namespace {

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  // The folder ends in a backslash, so appending "*" lists its contents.
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + name;
      // The read-only attribute is cleared so that DeleteFileW or RemoveDirectoryW can succeed.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // The folder is removed only after its contents, and any failure is ignored.
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  wchar_t base[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, base);
  // The first stamp mixes the tick count with the process id. The stamp counts up while a name is
  // already taken.
  for (unsigned stamp = GetTickCount() ^ GetCurrentProcessId();; ++stamp) {
    const std::wstring candidate = std::wstring(base, length) + L"kivo-process-" + std::to_wstring(stamp);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate + L"\\";
      return;
    }
    // Any other error leaves path_ empty, so the destructor does nothing.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

ScratchFolder::~ScratchFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // With a share mode of 0, nobody else can open the file while it is written. CREATE_ALWAYS
  // empties an existing file.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A write shorter than the data counts as a failure.
  return ok && written == bytes.size();
}

bool MakeReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The OR keeps the file's other attributes.
  return attributes != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace n_pov::n_test
