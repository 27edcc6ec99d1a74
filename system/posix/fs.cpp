// File-system and process facts through POSIX calls; paths become UTF-8 here.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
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

bool IsNoHardLinkError(std::uint32_t code) {
  // EPERM: FAT and exFAT (FUSE ones too), and links the system's hard-link protection or a
  // share's owner rules refuse; ENOSYS: a FUSE file system without the operation.
  switch (static_cast<int>(code)) {
    case EPERM:
    case EXDEV:
    case EMLINK:
    case EROFS:
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return true;
    default: return false;
  }
}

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

bool RenameOver(const std::wstring& from, const std::wstring& to) {
  return rename(ToUtf8(from).c_str(), ToUtf8(to).c_str()) == 0;
}

bool RenameToNew(const std::wstring& from, const std::wstring& to) {
  // rename() would replace: look first. Our own hidden names are the only callers' targets,
  // so a file appearing between the two calls is not a concern.
  const std::string target = ToUtf8(to);
  struct stat status;
  if (lstat(target.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(ToUtf8(from).c_str(), target.c_str()) == 0;
}

bool CopyToNew(const std::wstring& from, const std::wstring& to) {
  const int source = ::open(ToUtf8(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const std::string target = ToUtf8(to);
  const int copy =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (copy < 0) {
    const int error = errno;
    ::close(source);
    errno = error;
    return false;
  }
  int error = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(copy, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error != 0) break;
  }
  // On the disk before a rename makes it a result: a crash must not leave an empty one.
  if (error == 0 && fsync(copy) != 0) error = errno;
  if (::close(copy) != 0 && error == 0) error = errno;
  ::close(source);
  if (error == 0) return true;
  unlink(target.c_str());
  errno = error;
  return false;
}

std::wstring UserTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return FromUtf8(folder);
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

bool RemoveEmptyFolder(const std::wstring& path) { return rmdir(ToUtf8(path).c_str()) == 0; }

bool IsFolder(const std::wstring& path) {
  struct stat status;
  return stat(ToUtf8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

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
    item.isFolder = stat((prefix + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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
  const int descriptor =
      ::open(bytes.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor < 0) return nullptr;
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
