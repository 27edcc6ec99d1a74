/*
 * Implements the POSIX side of the process test helpers by reading Linux /proc: /proc/self/fd for
 * the descriptor count and the state letter in /proc/<pid>/stat for whether a process has ended.
 * The folder, permission and existence helpers convert wide paths to UTF-8 before calling the
 * system. ProcessEnds polls ProcessState every 10 ms, and a stat file that cannot be read counts
 * as ended.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "system/file.h"
#include "system/text.h"
#include "tests/system/process_support.h"

namespace n_pov::n_test {

namespace {

std::string Narrow(const std::wstring& path) { return n_system::ToUtf8(path); }

// The state letter of /proc/<pid>/stat: a zombie has ended too, only nobody reaped it yet.
char ProcessState(std::uint32_t processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  // The name in parentheses may hold ')', so the state letter is taken two characters after the
  // last one. Returns 0 when the line is missing or too short.
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

}  // namespace

std::wstring TestChildPath() { return n_system::ModuleFolder() + L"kivo-test-child"; }

std::uint32_t OpenHandleCount() {
  std::uint32_t count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count - 1;  // the listing's own descriptor
}

void ClosePipe(n_system::t_PipeHandle& pipe) {
  if (pipe != n_system::kNoPipe) close(static_cast<int>(pipe));
  pipe = n_system::kNoPipe;
}

bool ProcessEnds(std::uint32_t processId, std::uint32_t timeoutMs) {
  // Only the pauses are counted, so the real wait can run past timeoutMs. A timeout of 0 gives
  // exactly one look.
  for (std::uint32_t waited = 0;; waited += 10) {
    const char state = ProcessState(processId);
    if (state == 0 || state == 'Z' || state == 'X') return true;
    if (waited >= timeoutMs) return false;
    Pause(10);
  }
}

bool MakeFolder(const std::wstring& path) { return mkdir(Narrow(path).c_str(), 0755) == 0; }

bool MakeReadOnly(const std::wstring& path) {
  struct stat info {};
  const std::string narrow = Narrow(path);
  if (stat(narrow.c_str(), &info) != 0) return false;
  // Folders keep their x bits at 0555 so they can still be entered and listed.
  return chmod(narrow.c_str(), S_ISDIR(info.st_mode) ? 0555 : 0444) == 0;
}

bool Exists(const std::wstring& path) {
  std::string narrow = Narrow(path);
  while (narrow.size() > 1 && narrow.back() == '/') narrow.pop_back();
  struct stat info {};
  return lstat(narrow.c_str(), &info) == 0;
}

}  // namespace n_pov::n_test
