// Where the per-task temp folder goes on POSIX, decided from facts about folders so the
// rule can be tested without real mounts. Hard links to the source need the folder on the
// source's file system; as on Windows, where it sits in the root of the source's drive, it
// goes to the top of that file system when the user may create a folder there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace n_pov::n_system {

struct t_FolderFacts {
  // The device (file system) a folder lies on; false when the folder cannot be examined.
  std::function<bool(const std::string& folder, std::uint64_t* device)> deviceOf;
  // Whether the user may create an entry in the folder.
  std::function<bool(const std::string& folder)> mayCreateIn;
  // The system's mount points. A bind mount shows here but not in device numbers, and hard
  // links cannot cross it; empty when the table cannot be read (device numbers decide then).
  std::vector<std::string> mountPoints;
};

// `folder` is the source's folder, absolute and canonical ("/" or no trailing slash).
// Returns the mount point of its file system when creatable, else `folder` itself.
std::string TempFolderParent(const std::string& folder, const t_FolderFacts& facts);

// The mount points (fifth field) of /proc/self/mountinfo's text, with its octal escapes
// (\040 for a space and the like) decoded.
std::vector<std::string> ParseMountPoints(const std::string& mountInfo);

}  // namespace n_pov::n_system
