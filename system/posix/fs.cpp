// File-system and process facts through POSIX calls; paths become UTF-8 here.
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/fs.h"
#include "system/posix/short_path.h"
#include "system/text.h"

namespace n_pov::n_system {
namespace {

std::vector<std::wstring> g_arguments;

// The path of an open folder, found as getcwd finds one the kernel cannot name: up through
// "..", looking for the folder among its parent's entries. Empty when a step fails.
std::string FolderPathOf(int folder) {
  std::string path;
  int current = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  while (current >= 0) {
    struct stat self, up;
    const int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fstat(current, &self) != 0 || parent < 0 || fstat(parent, &up) != 0) {
      if (parent >= 0) ::close(parent);
      break;
    }
    if (up.st_dev == self.st_dev && up.st_ino == self.st_ino) {  // the root
      ::close(parent);
      ::close(current);
      return path.empty() ? "/" : path;
    }
    DIR* listing = fdopendir(parent);
    if (!listing) {
      ::close(parent);
      break;
    }
    std::string name;
    while (const dirent* entry = readdir(listing)) {
      struct stat item;
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
          fstatat(parent, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) == 0 &&
          item.st_dev == self.st_dev && item.st_ino == self.st_ino) {
        name = entry->d_name;
        break;
      }
    }
    ::close(current);
    current = name.empty() ? -1 : fcntl(parent, F_DUPFD_CLOEXEC, 0);
    closedir(listing);
    path.insert(0, "/" + name);
  }
  if (current >= 0) ::close(current);
  return {};
}

// realpath for a path of PATH_MAX bytes or more (or whose answer would be that long).
std::string LongResolvedPath(const std::string& path, int linksFollowed) {
  const t_ShortPath file(path);
  struct stat info;
  if (linksFollowed > 40 || fstatat(file.Dir(), file.Name(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlinkat(file.Dir(), file.Name(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    return LongResolvedPath(target[0] == '/' ? target : folder + "/" + target, linksFollowed + 1);
  }
  const bool wholeIsFolder = S_ISDIR(info.st_mode) || slash == std::string::npos;
  const t_ShortPath opened(wholeIsFolder ? path : folder);
  const int descriptor = openat(opened.Dir(), opened.Name(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return {};
  const std::string folderPath = FolderPathOf(descriptor);
  ::close(descriptor);
  if (folderPath.empty() || wholeIsFolder) return folderPath;
  return (folderPath == "/" ? "" : folderPath) + "/" + name;
}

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

std::wstring SystemErrorText(std::uint32_t code) {
  char buffer[256];
  // GNU strerror_r: the text may or may not be placed in the buffer.
  const char* text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  return FromUtf8(text ? text : "");
}

const std::uint32_t kNameTooLongError = ENAMETOOLONG;

std::uint32_t FolderWriteError(const std::wstring& folder) {
  // The effective ids decide what open and link may do.
  const t_ShortPath path(ToUtf8(folder));
  if (faccessat(path.Dir(), path.Name(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  return static_cast<std::uint32_t>(errno);
}

std::size_t MaxNameLength(const std::wstring& folder) {
  const t_ShortPath path(ToUtf8(folder));
  const int descriptor = openat(path.Dir(), path.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const long length = descriptor < 0 ? -1 : fpathconf(descriptor, _PC_NAME_MAX);
  if (descriptor >= 0) close(descriptor);
  return length > 0 ? static_cast<std::size_t>(length) : NAME_MAX;
}

std::size_t NativeNameLength(const std::wstring& name) { return ToUtf8(name).size(); }

bool CreateFolder(const std::wstring& path) {
  const t_ShortPath folder(ToUtf8(path));
  return mkdirat(folder.Dir(), folder.Name(), 0777) == 0;
}

bool CreateHardLink(const std::wstring& link, const std::wstring& existing) {
  const t_ShortPath from(ToUtf8(existing)), to(ToUtf8(link));
  return ::linkat(from.Dir(), from.Name(), to.Dir(), to.Name(), AT_SYMLINK_FOLLOW) == 0;
}

std::wstring ResolvedPath(const std::wstring& path) {
  const std::string bytes = ToUtf8(path);
  char resolved[PATH_MAX];
  if (realpath(bytes.c_str(), resolved)) return FromUtf8(resolved);
  if (errno != ENAMETOOLONG || bytes.empty() || bytes[0] != '/') return {};
  const std::string found = LongResolvedPath(bytes, 0);
  return found.empty() ? std::wstring() : FromUtf8(found);
}

bool RemoveFile(const std::wstring& path) {
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  // unlink would not remove a folder either, but say so the way Windows does.
  if (fstatat(file.Dir(), file.Name(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return unlinkat(file.Dir(), file.Name(), 0) == 0;
}

bool RenameOver(const std::wstring& from, const std::wstring& to) {
  const t_ShortPath source(ToUtf8(from)), target(ToUtf8(to));
  return renameat(source.Dir(), source.Name(), target.Dir(), target.Name()) == 0;
}

bool RenameToNew(const std::wstring& from, const std::wstring& to) {
  // rename() would replace: look first. Our own hidden names are the only callers' targets,
  // so a file appearing between the two calls is not a concern.
  const t_ShortPath source(ToUtf8(from)), target(ToUtf8(to));
  struct stat status;
  if (fstatat(target.Dir(), target.Name(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(source.Dir(), source.Name(), target.Dir(), target.Name()) == 0;
}

bool CopyToNew(const std::wstring& from, const std::wstring& to) {
  const t_ShortPath from_path(ToUtf8(from)), target(ToUtf8(to));
  const int source = ::openat(from_path.Dir(), from_path.Name(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const int copy = ::openat(target.Dir(), target.Name(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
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
  unlinkat(target.Dir(), target.Name(), 0);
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

bool RemoveEmptyFolder(const std::wstring& path) {
  const t_ShortPath folder(ToUtf8(path));
  return unlinkat(folder.Dir(), folder.Name(), AT_REMOVEDIR) == 0;
}

bool IsFolder(const std::wstring& path) {
  const t_ShortPath folder(ToUtf8(path));
  struct stat status;
  return fstatat(folder.Dir(), folder.Name(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

t_PathKind KindOf(const std::wstring& path) {
  if (path.empty()) return t_PathKind::kMissing;
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  if (fstatat(file.Dir(), file.Name(), &status, 0) != 0) return t_PathKind::kMissing;
  if (S_ISREG(status.st_mode)) return t_PathKind::kRegular;
  return S_ISDIR(status.st_mode) ? t_PathKind::kFolder : t_PathKind::kOther;
}

std::uint32_t HardLinkCount(const std::wstring& path) {
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  if (fstatat(file.Dir(), file.Name(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(status.st_mode)) {
    return 0;
  }
  return static_cast<std::uint32_t>(status.st_nlink);
}

std::uint64_t FileSize(const std::wstring& path) {
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  if (fstatat(file.Dir(), file.Name(), &status, 0) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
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
  const t_ShortPath first(ToUtf8(path)), second(ToUtf8(swapped));
  struct stat original, other;
  return fstatat(first.Dir(), first.Name(), &original, 0) == 0 &&
         fstatat(second.Dir(), second.Name(), &other, 0) == 0 && original.st_dev == other.st_dev &&
         original.st_ino == other.st_ino;
}

bool IsInUseError(std::uint32_t code) { return code == EWOULDBLOCK || code == EAGAIN; }

std::vector<t_FolderItem> ListFolder(const std::wstring& folder) {
  std::vector<t_FolderItem> items;
  const t_ShortPath path(ToUtf8(folder));
  const int descriptor = openat(path.Dir(), path.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = descriptor < 0 ? nullptr : fdopendir(descriptor);
  if (!listing) {
    if (descriptor >= 0) ::close(descriptor);
    return items;
  }
  // Entries are looked at through the open folder: its path may be too long for one call.
  const int self = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    t_FolderItem item;
    item.name = FromUtf8(name);
    struct stat status;
    item.isLink =
        fstatat(self, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
    const bool present = fstatat(self, name.c_str(), &status, 0) == 0;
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
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  if (fstatat(file.Dir(), file.Name(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode) && unlinkat(file.Dir(), file.Name(), 0) != 0) {
    return nullptr;
  }
  // O_NOFOLLOW: a link made after the check above fails the open instead of being followed.
  // Emptied only once the lock is held: the file may be another process's open log. A file
  // system without locks is written as before.
  const int descriptor =
      ::openat(file.Dir(), file.Name(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor < 0) return nullptr;
  const bool held = flock(descriptor, LOCK_EX | LOCK_NB) != 0 && IsInUseError(errno);
  // Only a regular file is emptied: a device (a log name bound to one) takes no truncation.
  struct stat opened;
  const bool regular = fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
  if (held || (regular && ftruncate(descriptor, 0) != 0)) {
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
