/*
 * Chooses the parent folder for the temp folder: the top of the source folder's file system when
 * the user may create an entry there, else the folder itself. TempFolderParent prefers the mount
 * table and takes the longest mount point covering the folder. With no table, it climbs parents
 * while deviceOf reports the same device. ParseMountPoints builds that table from mountinfo text,
 * decoding three-digit octal escapes.
 */
#include "system/posix/folder_place.h"

namespace n_pov::n_system {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

std::string ParentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  // No slash, or only a leading one, yields "/": "/usr" gives "/", and "/usr/lib" gives "/usr".
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

}  // namespace

// The longest mount point that is `folder` or one of its parents; empty when none is.
static std::string MountPointOf(const std::string& folder,
                                const std::vector<std::string>& mountPoints) {
  std::string best;
  for (const std::string& point : mountPoints) {
    // The '/' test keeps "/mnt/a" from covering "/mnt/ab"; "/" covers every folder.
    const bool covers =
        point == "/" || folder == point ||
        (folder.size() > point.size() && folder.compare(0, point.size(), point) == 0 &&
         folder[point.size()] == '/');
    // With >=, a later entry of equal length replaces an earlier one.
    if (covers && point.size() >= best.size()) best = point;
  }
  return best;
}

std::string TempFolderParent(const std::string& folder, const t_FolderFacts& facts) {
  if (!facts.mountPoints.empty()) {
    const std::string top = MountPointOf(folder, facts.mountPoints);
    // A table that names no covering point leaves the folder unchanged.
    if (top.empty()) return folder;
    return top != folder && facts.mayCreateIn(top) ? top : folder;
  }
  std::uint64_t device = 0;
  if (!facts.deviceOf(folder, &device)) return folder;
  // Climb while the parent is on the same file system: the last such folder is its mount point.
  std::string top = folder;
  while (top != "/") {
    const std::string parent = ParentOf(top);
    std::uint64_t parentDevice = 0;
    // Stops at the first parent that cannot be examined or lies on another device.
    if (!facts.deviceOf(parent, &parentDevice) || parentDevice != device) break;
    top = parent;
  }
  return top != folder && facts.mayCreateIn(top) ? top : folder;
}

std::vector<std::string> ParseMountPoints(const std::string& mountInfo) {
  std::vector<std::string> points;
  std::size_t lineStart = 0;
  while (lineStart < mountInfo.size()) {
    std::size_t lineEnd = mountInfo.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = mountInfo.size();
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    std::size_t field = lineStart;
    // Skips four space-separated fields; a line with fewer ends at its end and yields an empty
    // point.
    for (int skip = 0; skip < 4 && field < lineEnd; ++skip) {
      const std::size_t space = mountInfo.find(' ', field);
      field = space == std::string::npos || space > lineEnd ? lineEnd : space + 1;
    }
    std::size_t fieldEnd = mountInfo.find(' ', field);
    if (fieldEnd == std::string::npos || fieldEnd > lineEnd) fieldEnd = lineEnd;
    std::string point;
    for (std::size_t i = field; i < fieldEnd; ++i) {
      const char c = mountInfo[i];
      // All three digits must lie inside the field: "\040" gives 0*64 + 4*8 + 0 = 32.
      if (c == '\\' && i + 3 < fieldEnd && IsOctal(mountInfo[i + 1]) && IsOctal(mountInfo[i + 2]) &&
          IsOctal(mountInfo[i + 3])) {
        point += static_cast<char>((mountInfo[i + 1] - '0') * 64 + (mountInfo[i + 2] - '0') * 8 +
                                   (mountInfo[i + 3] - '0'));
        i += 3;
      } else {
        point += c;
      }
    }
    // Only absolute points are kept, so blank or truncated lines add nothing.
    if (!point.empty() && point[0] == '/') points.push_back(point);
    lineStart = lineEnd + 1;
  }
  return points;
}

}  // namespace n_pov::n_system
