// Which source files a dropped, browsed or named path yields; one rule for both front ends.
//
// A path that is not a folder yields itself when its name ends in .avi or .avs (any case),
// whether or not the file exists (its task then fails: source missing). A folder is walked
// to any depth, its entries in name order (as NTFS lists them; letter case folded where the
// file system ignores it). Inside a walk, linked folders (symbolic links, junctions) are not
// entered, since a link to a parent would never end, and neither are the program's own
// temporary folders, which hold copies of sources (src.avi) that are not the user's.
// An entry with a source's name that is neither a regular file nor a folder (a FIFO, socket
// or device, links followed) is set aside: the media proxy would wait on it for ever. A path
// named directly is not checked here; its task refuses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace n_pov {

struct FolderEntry {
  std::wstring name;
  bool isFolder = false;
  bool isLink = false;     // a symbolic link or a junction
  bool isSpecial = false;  // neither a regular file nor a folder, links followed
};

struct SourceWalkFacts {
  // Whether the path names a folder (links followed).
  std::function<bool(const std::wstring& path)> isFolder;
  // The entries of a folder, without "." and "..", in any order.
  std::function<std::vector<FolderEntry>(const std::wstring& folder)> list;
  wchar_t separator = L'/';
  bool ignoreCase = false;
};

struct SourceWalk {
  std::vector<std::wstring> sources;     // in the order of the paths, each folder's in name order
  std::vector<std::wstring> skipped;     // paths given that are neither a folder nor a source name
  std::vector<std::wstring> notRegular;  // entries of walked folders set aside (see above)
};

SourceWalk WalkSources(const std::vector<std::wstring>& paths, const SourceWalkFacts& facts);

// The same with the system's own facts.
SourceWalk WalkSources(const std::vector<std::wstring>& paths);

bool IsSourceName(const std::wstring& path);  // ends in .avi or .avs, any case

}  // namespace n_pov
