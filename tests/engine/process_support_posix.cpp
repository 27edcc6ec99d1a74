/*
 * POSIX versions of the process-test helpers. The child tool is looked up beside the test binary,
 * open descriptors are counted through /proc/self/fd, and a process's end is found by polling its
 * /proc state. The scratch folder is a fresh temporary folder whose path ends in "/", and it is
 * removed with all its contents. Every wide path is converted to UTF-8 before it reaches the C
 * library.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "system/file.h"
#include "system/text.h"
#include "tests/engine/process_support.h"

namespace n_pov::n_test {

namespace {

std::string Narrow(const std::wstring& path) { return n_system::ToUtf8(path); }

// The state letter of /proc/<pid>/stat: a zombie has ended too, only nobody reaped it yet.
char ProcessState(std::uint32_t processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  // The command name in parentheses may itself hold spaces or ')', so the search starts from the
  // last ')'; the state letter sits two characters after it, past the space. A stat that cannot be
  // read gives 0.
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
  // While it is being read, opendir's own descriptor appears in the listing, so it is subtracted.
  return count - 1;  // the listing's own descriptor
}

void ClosePipe(PipeHandle& pipe) {
  if (pipe != kNoPipe) close(static_cast<int>(pipe));
  pipe = kNoPipe;
}

bool ProcessEnds(std::uint32_t processId, std::uint32_t timeoutMs) {
  // The state is checked every 10 ms, and a vanished entry, a zombie or a dead process counts as
  // ended. With a timeout of 25 the checks fall at 0, 10, 20 and 30 before false is returned.
  for (std::uint32_t waited = 0;; waited += 10) {
    const char state = ProcessState(processId);
    if (state == 0 || state == 'Z' || state == 'X') return true;
    if (waited >= timeoutMs) return false;
    Pause(10);
  }
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kivo-process-XXXXXX").string();
  // mkdtemp fills in the X's in place. If it fails, path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = n_system::FromUtf8(pattern) + L"/";
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // Read-only folders left by a failed test must not block the clean-up.
  std::error_code ignored;
  const std::filesystem::path root = Narrow(path_);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are skipped so chmod never reaches a folder outside the tree. Mode 0700 lets the
    // owner list and delete the contents.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(root, ignored);
}

bool MakeFolder(const std::wstring& path) { return mkdir(Narrow(path).c_str(), 0755) == 0; }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::FILE* file = std::fopen(Narrow(path).c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose runs even after a short write, and the call succeeds only if both steps did.
  return std::fclose(file) == 0 && written;
}

bool MakeReadOnly(const std::wstring& path) {
  struct stat info {};
  const std::string narrow = Narrow(path);
  if (stat(narrow.c_str(), &info) != 0) return false;
  // Directories keep their execute bits so they can still be entered and listed.
  return chmod(narrow.c_str(), S_ISDIR(info.st_mode) ? 0555 : 0444) == 0;
}

bool Exists(const std::wstring& path) {
  std::string narrow = Narrow(path);
  while (narrow.size() > 1 && narrow.back() == '/') narrow.pop_back();
  struct stat info {};
  return lstat(narrow.c_str(), &info) == 0;
}

}  // namespace n_pov::n_test
