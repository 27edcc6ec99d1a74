#include <windows.h>

#include <string>

#include "system/file.h"
#include "tests/system/process_support.h"

namespace n_pov::n_test {

std::wstring TestChildPath() { return n_system::ModuleFolder() + L"kivo-test-child.exe"; }

// Wine answers GetProcessHandleCount with 0, so the handle table is probed instead: handle
// values are multiples of 4 and a test program holds far fewer than this range.
std::uint32_t OpenHandleCount() {
  std::uint32_t count = 0;
  DWORD flags = 0;
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

void ClosePipe(n_system::t_PipeHandle& pipe) {
  if (pipe != n_system::kNoPipe) CloseHandle(reinterpret_cast<HANDLE>(pipe));
  pipe = n_system::kNoPipe;
}

bool ProcessEnds(std::uint32_t processId, std::uint32_t timeoutMs) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;
  const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

bool MakeReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace n_pov::n_test
