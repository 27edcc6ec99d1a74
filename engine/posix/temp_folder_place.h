// Where the per-task temp folder goes on POSIX, decided from facts about folders so the
// rule can be tested without real mounts. Hard links to the source need the folder on the
// source's file system; as on Windows, where it sits in the root of the source's drive, it
// goes to the top of that file system when the user may create a folder there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace n_pov {

struct t_FolderFacts {
  // The device (file system) a folder lies on; false when the folder cannot be examined.
  std::function<bool(const std::string& folder, std::uint64_t* device)> deviceOf;
  // Whether the user may create an entry in the folder.
  std::function<bool(const std::string& folder)> mayCreateIn;
};

// `folder` is the source's folder, absolute and canonical ("/" or no trailing slash).
// Returns the mount point of its file system when creatable, else `folder` itself.
std::string TempFolderParent(const std::string& folder, const t_FolderFacts& facts);

}  // namespace n_pov
