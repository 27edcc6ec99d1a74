// Paths of PATH_MAX bytes or more, which no single system call takes (nested folders can
// make them): the folders are opened piece by piece, and the path becomes the last opened
// folder and a name relative to it, for the *at() calls. Shorter paths pass unchanged.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace n_pov::n_system {

class t_ShortPath {
 public:
  explicit t_ShortPath(const std::string& path) : rest_(path) {
    while (rest_.size() >= PATH_MAX) {
      // The longest head that ends before a '/' and fits in one call.
      const std::size_t cut = rest_.rfind('/', PATH_MAX - 1);
      if (cut == std::string::npos || cut == 0) return;  // fails as too long, as before
      const int folder =
          openat(Dir(), rest_.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) {
        rest_ = path;  // the call fails with the system's own answer for the long path
        Reset(-1);
        return;
      }
      Reset(folder);
      rest_.erase(0, cut + 1);
    }
    if (folder_ >= 0 && rest_.empty()) rest_ = ".";
  }
  ~t_ShortPath() { Reset(-1); }
  t_ShortPath(const t_ShortPath&) = delete;
  t_ShortPath& operator=(const t_ShortPath&) = delete;

  int Dir() const { return folder_ >= 0 ? folder_ : AT_FDCWD; }
  const char* Name() const { return rest_.c_str(); }

 private:
  void Reset(int folder) {
    if (folder_ >= 0) close(folder_);
    folder_ = folder;
  }

  int folder_ = -1;
  std::string rest_;
};

}  // namespace n_pov::n_system
