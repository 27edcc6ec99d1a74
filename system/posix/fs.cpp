// File-system and process facts through POSIX calls; paths become UTF-8 here.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/fs.h"
#include "system/text.h"

namespace n_pov::n_system {
namespace {

std::vector<std::wstring> g_arguments;

}  // namespace

const wchar_t kPathSeparator = L'/';
const wchar_t* const kNullDevice = L"/dev/null";
const bool kPathsIgnoreCase = false;

std::uint32_t LastSystemError() { return static_cast<std::uint32_t>(errno); }

void SetLastSystemError(std::uint32_t code) { errno = static_cast<int>(code); }

bool IsCrossDeviceError(std::uint32_t code) { return code == EXDEV; }

bool CreateFolder(const std::wstring& path) { return mkdir(ToUtf8(path).c_str(), 0777) == 0; }

bool CreateHardLink(const std::wstring& link, const std::wstring& existing) {
  return ::linkat(AT_FDCWD, ToUtf8(existing).c_str(), AT_FDCWD, ToUtf8(link).c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}

std::wstring ResolvedPath(const std::wstring& path) {
  char resolved[PATH_MAX];
  return realpath(ToUtf8(path).c_str(), resolved) ? FromUtf8(resolved) : std::wstring();
}

bool RemoveFile(const std::wstring& path) {
  const std::string bytes = ToUtf8(path);
  struct stat status;
  // unlink would not remove a folder either, but say so the way Windows does.
  if (lstat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return unlink(bytes.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::wstring& path) { return rmdir(ToUtf8(path).c_str()) == 0; }

bool IsFolder(const std::wstring& path) {
  struct stat status;
  return stat(ToUtf8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

PathKind KindOf(const std::wstring& path) {
  struct stat status;
  if (path.empty() || stat(ToUtf8(path).c_str(), &status) != 0) return PathKind::kMissing;
  if (S_ISREG(status.st_mode)) return PathKind::kRegular;
  return S_ISDIR(status.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

std::uint32_t HardLinkCount(const std::wstring& path) {
  struct stat status;
  if (lstat(ToUtf8(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uint32_t>(status.st_nlink);
}

bool NameIgnoresCase(const std::wstring& path) {
  std::wstring swapped = path;
  const std::size_t name = swapped.rfind(L'/');
  for (std::size_t i = name == std::wstring::npos ? 0 : name + 1; i < swapped.size(); ++i) {
    wchar_t& c = swapped[i];
    if (c >= L'a' && c <= L'z') {
      c = static_cast<wchar_t>(c - L'a' + L'A');
    } else if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
  }
  if (swapped == path) return false;  // no letter to tell by
  struct stat original, other;
  return stat(ToUtf8(path).c_str(), &original) == 0 && stat(ToUtf8(swapped).c_str(), &other) == 0 &&
         original.st_dev == other.st_dev && original.st_ino == other.st_ino;
}

bool IsInUseError(std::uint32_t code) { return code == EWOULDBLOCK || code == EAGAIN; }

std::vector<t_FolderItem> ListFolder(const std::wstring& folder) {
  std::vector<t_FolderItem> items;
  std::string prefix = ToUtf8(folder);
  DIR* listing = opendir(prefix.c_str());
  if (!listing) return items;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    t_FolderItem item;
    item.name = FromUtf8(name);
    struct stat status;
    item.isLink = lstat((prefix + name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    const bool present = stat((prefix + name).c_str(), &status) == 0;
    item.isFolder = present && S_ISDIR(status.st_mode);
    item.isSpecial = present && !item.isFolder && !S_ISREG(status.st_mode);
    items.push_back(item);
  }
  closedir(listing);
  return items;
}

void SleepMilliseconds(std::uint32_t ms) {
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

std::FILE* OpenExclusiveForWrite(const std::wstring& path) {
  // POSIX has no share modes; close-on-exec keeps the file out of child processes.
  const std::string bytes = ToUtf8(path);
  struct stat status;
  if (lstat(bytes.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && unlink(bytes.c_str()) != 0) {
    return nullptr;
  }
  // O_NOFOLLOW: a link made after the check above fails the open instead of being followed.
  // Emptied only once the lock is held: the file may be another process's open log. A file
  // system without locks is written as before.
  const int descriptor = ::open(bytes.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor < 0) return nullptr;
  const bool held = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && IsInUseError(errno);
  if (held || ftruncate(descriptor, 0) != 0) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return nullptr;
  }
  std::FILE* stream = fdopen(descriptor, "w+b");
  if (!stream) ::close(descriptor);
  return stream;
}

std::vector<std::wstring> CommandLineArguments() { return g_arguments; }

void SetCommandLineArguments(int argc, char** argv) {
  g_arguments.clear();
  for (int i = 0; i < argc; ++i) g_arguments.push_back(FromUtf8(argv[i] ? argv[i] : ""));
}

}  // namespace n_pov::n_system
