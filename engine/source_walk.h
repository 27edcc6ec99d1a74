// Which source files a dropped, browsed or named path yields; one rule for both front ends.
//
// A path that is not a folder yields itself when its name is a source's (engine/source_kind.h),
// whether or not the file exists (its task then fails: source missing). A folder is walked
// to any depth, its entries in name order (as NTFS lists them; letter case folded where the
// file system ignores it). Inside a walk, linked folders (symbolic links, junctions) are not
// entered, since a link to a parent would never end, and neither are the program's own
// temporary folders, which hold copies of sources (src.avi) that are not the user's. Nor are
// earlier results taken from a walk: a file whose name ends in a loaded preset's suffix and
// result extension ("clip_fast.mp4") is what that preset made of "clip"; named directly, it is
// a source like any other.
// An entry with a source's name that is neither a regular file nor a folder (a FIFO, socket
// or device, links followed) is set aside: the media proxy would wait on it for ever. A path
// named directly is not checked here; its task refuses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "engine/source_kind.h"
#include "system/fs.h"

namespace n_pov {

// How the name of a preset's result ends: its suffix, then its result extension (".mp4").
struct t_ResultEnding {
  std::wstring suffix;
  std::wstring extension;
};

// The endings of the presets' results that a source's name could have. A preset with no
// suffix gives none: every MP4 would look like its result, and its tasks are refused instead
// when a result would replace a source (ReplacedSourceTask).
std::vector<t_ResultEnding> ResultEndingsOf(const std::vector<Preset>& presets);

// Whether a file name (no folder part) is a result by one of `endings`: something, then a
// suffix and its extension.
bool IsResultName(const std::wstring& name, const std::vector<t_ResultEnding>& endings,
                  bool ignoreCase);

struct t_SourceWalkFacts {
  // Whether the path names a folder (links followed).
  std::function<bool(const std::wstring& path)> isFolder;
  // The entries of a folder, without "." and "..", in any order.
  std::function<std::vector<n_system::t_FolderItem>(const std::wstring& folder)> list;
  wchar_t separator = L'/';
  bool ignoreCase = false;
};

struct t_SourceWalk {
  std::vector<std::wstring> sources;     // in the order of the paths, each folder's in name order
  std::vector<std::wstring> skipped;     // paths given that are neither a folder nor a source name
  std::vector<std::wstring> notRegular;  // entries of walked folders set aside (see above)
  std::vector<std::wstring> results;     // entries of walked folders taken for earlier results
};

t_SourceWalk WalkSources(const std::vector<std::wstring>& paths,
                         const std::vector<t_ResultEnding>& resultEndings,
                         const t_SourceWalkFacts& facts);

// The same with the system's own facts.
t_SourceWalk WalkSources(const std::vector<std::wstring>& paths,
                         const std::vector<t_ResultEnding>& resultEndings);

}  // namespace n_pov
