#include "engine/posix/temp_folder_place.h"

namespace n_pov {

namespace {

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

}  // namespace

std::string TempFolderParent(const std::string& folder, const t_FolderFacts& facts) {
  std::uint64_t device = 0;
  if (!facts.deviceOf(folder, &device)) return folder;
  // Climb while the parent is on the same file system: the last such folder is its mount point.
  std::string top = folder;
  while (top != "/") {
    const std::string parent = ParentOf(top);
    std::uint64_t parentDevice = 0;
    if (!facts.deviceOf(parent, &parentDevice) || parentDevice != device) break;
    top = parent;
  }
  return top != folder && facts.mayCreateIn(top) ? top : folder;
}

}  // namespace n_pov
