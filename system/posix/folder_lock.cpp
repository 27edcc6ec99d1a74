// TempFolderPlace, DeleteFolder and the folder lock on POSIX.
//
// Deletions go through descriptors (openat/unlinkat) and open every folder with
// O_NOFOLLOW: a symbolic link inside is removed as a link, never followed, and a folder of
// another file system mounted inside is left alone. Read-only entries go too: each folder
// is made writable for its owner before its entries are removed.
//
// A candidate folder is made with mode 0700 and opened with O_NOFOLLOW relative to its parent;
// its checks, its lock file and its emptying all go through that descriptor, so a name swapped
// after the checks changes nothing.
//
// The lock is flock() on a file inside the folder: the kernel drops it when the process
// ends, and it works between processes of one machine and, on NFS, between machines. A lock
// belongs to one open file description, so two claims in one process exclude each other too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/folder_lock.h"
#include "system/fs.h"
#include "system/posix/folder_place.h"
#include "system/interrupt.h"
#include "system/text.h"

namespace n_pov::n_system {

namespace {

std::vector<std::string> MountPoints() {
  std::FILE* table = std::fopen("/proc/self/mountinfo", "rb");
  if (!table) return {};
  std::string text;
  char buffer[8192];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, table)) > 0;) {
    text.append(buffer, n);
  }
  std::fclose(table);
  return ParseMountPoints(text);
}

t_FolderFacts RealFolderFacts() {
  t_FolderFacts facts;
  facts.deviceOf = [](const std::string& folder, std::uint64_t* device) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return false;
    *device = static_cast<std::uint64_t>(info.st_dev);
    return true;
  };
  facts.mayCreateIn = [](const std::string& folder) {
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  };
  facts.mountPoints = MountPoints();
  return facts;
}

// Removes everything inside the open folder `dir` but the entry named `keep` (when given);
// 0 or the first error met.
int RemoveEntries(int dir, const std::vector<std::string>& keep = {}) {
  struct stat self {};
  if (fstat(dir, &self) != 0) return errno;
  fchmod(dir, (self.st_mode & 07777) | S_IRWXU);

  std::vector<std::string> names;
  {
    const int listing = dup(dir);
    if (listing < 0) return errno;
    DIR* stream = fdopendir(listing);
    if (!stream) {
      const int error = errno;
      close(listing);
      return error;
    }
    rewinddir(stream);  // the copy shares its position with `dir`, which may have been read
    while (dirent* entry = readdir(stream)) {
      const std::string name = entry->d_name;
      const bool kept = std::find(keep.begin(), keep.end(), name) != keep.end();
      if (name != "." && name != ".." && !kept) names.push_back(name);
    }
    closedir(stream);
  }

  int firstError = 0;
  auto note = [&firstError](int error) {
    if (firstError == 0) firstError = error;
  };
  for (const std::string& name : names) {
    struct stat info {};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) note(errno);
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      if (info.st_dev != self.st_dev) {
        note(EBUSY);  // a mount point: its contents are not ours
        continue;
      }
      const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) {
        note(errno);
        continue;
      }
      // Swapped for another folder (a mount point, say) since it was looked at: not ours.
      struct stat opened {};
      if (fstat(sub, &opened) != 0 || opened.st_dev != info.st_dev ||
          opened.st_ino != info.st_ino) {
        close(sub);
        note(EBUSY);
        continue;
      }
      const int error = RemoveEntries(sub);
      close(sub);
      if (error != 0) note(error);
      if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno);
    } else if (unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
      note(errno);
    }
  }
  return firstError;
}

// One attempt at removing `path` (no trailing slash) and everything below it.
int RemoveTree(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
  const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return errno;
  const int error = RemoveEntries(dir);
  close(dir);
  if (rmdir(path.c_str()) != 0 && errno != ENOENT) return error != 0 ? error : errno;
  return 0;
}

bool Present(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::wstring TempFolderPlace(const std::wstring& sourcePath) {
  const std::string source = ToUtf8(sourcePath);
  const std::size_t slash = source.rfind('/');
  if (slash == std::string::npos) return std::wstring();  // beside a relative source

  const std::string folder = slash == 0 ? std::string("/") : source.substr(0, slash);
  char canonical[PATH_MAX];
  std::string parent;
  // A folder too long to resolve in one call is placed by its longest head that resolves; a
  // mount further down shows up as a cross-device link and the task falls back on its own.
  std::string head = folder;
  while (head.size() >= PATH_MAX && head.rfind('/', PATH_MAX - 1) != std::string::npos) {
    head.erase(head.rfind('/', PATH_MAX - 1));
  }
  if (realpath(head.c_str(), canonical)) {
    parent = TempFolderParent(canonical, RealFolderFacts());
  } else {
    parent = folder;  // the task will fail on the missing folder with its own error
  }
  if (parent.back() != '/') parent += '/';
  return FromUtf8(parent);
}

std::uint32_t DeleteFolder(const std::wstring& folder) {
  std::string path = ToUtf8(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path == "/") return EINVAL;
  if (!Present(path)) return 0;

  // A tool that was just killed may still be closing its files: retry for about 12 s.
  int result = 0;
  for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
    result = RemoveTree(path);
    if (!Present(path)) return 0;
    if (result == 0) result = ENOTEMPTY;
    if (attempt < kDeleteAttempts && !SleepUnlessInterrupted(kDeletePauseMs)) break;
  }
  return static_cast<std::uint32_t>(result);
}

t_OpenResult OpenFolder(const std::wstring& folder, t_FolderHandle* handle, bool* made,
                        t_TempFolderVerdict* verdict, std::uint32_t* error) {
  std::string path = ToUtf8(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  const std::string parentPath =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    *error = static_cast<std::uint32_t>(errno);
    return t_OpenResult::kFailed;
  }
  // Nobody else may write in it: mode 0700 (the umask only takes bits away).
  *made = mkdirat(parent, name.c_str(), S_IRWXU) == 0;
  const int makeError = *made ? 0 : errno;
  const int dir = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int openError = errno;
  struct stat info {};
  if (dir < 0) {
    // Whatever has the name (a link, a file) is looked at, never entered.
    const bool present = fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    close(parent);
    if (!present) {
      if (*made || makeError == EEXIST) {
        *error = static_cast<std::uint32_t>(openError);
        return t_OpenResult::kGone;
      }
      *error = static_cast<std::uint32_t>(makeError);
      return t_OpenResult::kFailed;
    }
  } else {
    close(parent);
    if (fstat(dir, &info) != 0) {
      *error = static_cast<std::uint32_t>(errno);
      close(dir);
      return t_OpenResult::kGone;
    }
  }
  t_TempFolderFacts facts;
  facts.isLink = S_ISLNK(info.st_mode);
  facts.isFolder = S_ISDIR(info.st_mode);
  facts.ownedByUser = info.st_uid == geteuid();
  facts.othersMayWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  *verdict = JudgeTempFolder(facts);
  if (*verdict == t_TempFolderVerdict::kUsable && dir >= 0) {
    *handle = dir;
    return t_OpenResult::kOpened;
  }
  if (dir >= 0) close(dir);
  switch (*verdict) {
    case t_TempFolderVerdict::kLink: *error = ELOOP; break;
    case t_TempFolderVerdict::kNotFolder: *error = ENOTDIR; break;
    case t_TempFolderVerdict::kOtherOwner: *error = EPERM; break;
    case t_TempFolderVerdict::kOthersMayWrite: *error = EACCES; break;
    default:  // a folder of ours that would not open
      *verdict = t_TempFolderVerdict::kUnreadable;
      *error = static_cast<std::uint32_t>(openError);
      break;
  }
  return t_OpenResult::kPassedOver;
}

void CloseFolder(t_FolderHandle handle) {
  if (handle != kNoFolderHandle) close(static_cast<int>(handle));
}

t_LockResult LockFolder(t_FolderHandle handle, const std::wstring&, t_FolderHandle* lock,
                        std::uint32_t* error) {
  const int dir = static_cast<int>(handle);
  const std::string name = ToUtf8(kTempFolderLockName);
  const int file = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) {
    *error = static_cast<std::uint32_t>(errno);
    return t_LockResult::kFailed;
  }
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    // A file system that keeps no locks (an NFS mount without its lock service) still serves
    // a process working alone, as it always did: the folder is used without the lock.
    if (cause != EWOULDBLOCK &&
        (cause == ENOLCK || cause == EOPNOTSUPP || cause == ENOSYS || cause == EINVAL)) {
      *lock = file;
      return t_LockResult::kLocked;
    }
    close(file);
    *error = static_cast<std::uint32_t>(cause);
    return cause == EWOULDBLOCK ? t_LockResult::kHeldElsewhere : t_LockResult::kFailed;
  }
  // The owner may have removed the file (and the folder) between our open and our lock:
  // a lock on a file that no longer has this name guards nothing.
  struct stat held {
  }, named{};
  if (fstat(file, &held) != 0 || fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    close(file);
    *error = ENOENT;
    return t_LockResult::kFailed;
  }
  *lock = file;
  return t_LockResult::kLocked;
}

std::uint32_t EmptyLockedFolder(t_FolderHandle handle, const std::wstring&,
                                const std::vector<std::wstring>& keep) {
  std::vector<std::string> kept{ToUtf8(kTempFolderLockName)};
  for (const std::wstring& name : keep) kept.push_back(ToUtf8(name));
  int result = 0;
  for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
    result = RemoveEntries(static_cast<int>(handle), kept);
    if (result == 0) return 0;
    if (attempt < kDeleteAttempts && !SleepUnlessInterrupted(kDeletePauseMs)) break;
  }
  return static_cast<std::uint32_t>(result);
}

void UnlockAndRemove(t_FolderHandle handle, const std::wstring& folder, t_FolderHandle lock) {
  // In this order: while we hold the lock nobody else empties the folder, and a process that
  // makes a new lock file after our unlink keeps the folder from being removed (not empty).
  unlinkat(static_cast<int>(handle), ToUtf8(kTempFolderLockName).c_str(), 0);
  std::string path = ToUtf8(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  rmdir(path.c_str());
  close(static_cast<int>(lock));
  CloseFolder(handle);
  // A FUSE file system (an exFAT card) keeps an unlinked file that is still open under a
  // hidden name until it is closed: only now is the folder empty.
  rmdir(path.c_str());
}

}  // namespace n_pov::n_system
