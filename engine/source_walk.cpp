/*
 * Sorts the given paths into the walk's lists: each path is walked as a folder, kept as a source
 * or skipped. Each walked folder is listed through the facts, sorted, and descended depth first,
 * so a subfolder's sources come at its place in its parent's name order. The two-argument overload
 * fills the facts from the system and defers to the other.
 */
#include "engine/source_walk.h"

#include <algorithm>

#include "engine/output_names.h"
#include "engine/temp_folder.h"
#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

namespace {

// Only ASCII a to z are folded, to capitals; every other character compares by its code value.
wchar_t Folded(wchar_t c, bool ignoreCase) {
  return ignoreCase && c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool NameBefore(const std::wstring& a, const std::wstring& b, bool ignoreCase) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [ignoreCase](wchar_t x, wchar_t y) { return Folded(x, ignoreCase) < Folded(y, ignoreCase); });
}

// The name must be strictly longer than the ending: "clip_fast.mp4" matches "_fast" + ".mp4", but
// "_fast.mp4" alone does not.
bool EndsIn(const std::wstring& name, const std::wstring& ending, bool ignoreCase) {
  if (name.size() <= ending.size()) return false;
  const std::size_t start = name.size() - ending.size();
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (Folded(name[start + i], ignoreCase) != Folded(ending[i], ignoreCase)) return false;
  }
  return true;
}

struct t_WalkRules {
  const t_SourceWalkFacts& facts;
  const std::vector<t_ResultEnding>& resultEndings;
};

void WalkFolder(const std::wstring& folder, const t_WalkRules& rules, t_SourceWalk& walk) {
  const t_SourceWalkFacts& facts = rules.facts;
  std::vector<n_system::t_FolderItem> entries = facts.list(folder);
  // Stable, so names that are equal once folded ("A.avi" and "a.avi" where case is ignored) keep
  // the order the listing gave them.
  std::stable_sort(entries.begin(), entries.end(),
                   [&facts](const n_system::t_FolderItem& a, const n_system::t_FolderItem& b) {
                     return NameBefore(a.name, b.name, facts.ignoreCase);
                   });
  std::wstring prefix = folder;
  // A folder that already ends in the separator, such as "/", gets none added, so its entries read
  // "/clip.avi".
  if (prefix.empty() || prefix.back() != facts.separator) prefix += facts.separator;
  for (const n_system::t_FolderItem& entry : entries) {
    const std::wstring path = prefix + entry.name;
    if (entry.isFolder) {
      // Linked and temporary folders are dropped without a trace; a folder entry never lands in
      // any list itself.
      if (entry.isLink || IsTempFolderName(entry.name, facts.ignoreCase)) continue;
      WalkFolder(path, rules, walk);
    } else if (!IsSourceName(entry.name)) {
      continue;
    } else if (IsResultName(entry.name, rules.resultEndings, facts.ignoreCase)) {
      walk.results.push_back(path);
    } else {
      (entry.isSpecial ? walk.notRegular : walk.sources).push_back(path);
    }
  }
}

}  // namespace

std::vector<t_ResultEnding> ResultEndingsOf(const std::vector<Preset>& presets) {
  std::vector<t_ResultEnding> endings;
  for (const Preset& preset : presets) {
    const std::wstring extension = ResultExtension(preset);
    if (!preset.suffix.empty() && !extension.empty()) endings.push_back({preset.suffix, extension});
  }
  return endings;
}

bool IsResultName(const std::wstring& name, const std::vector<t_ResultEnding>& endings,
                  bool ignoreCase) {
  for (const t_ResultEnding& ending : endings) {
    if (EndsIn(name, ending.suffix + ending.extension, ignoreCase)) return true;
  }
  return false;
}

t_SourceWalk WalkSources(const std::vector<std::wstring>& paths,
                         const std::vector<t_ResultEnding>& resultEndings,
                         const t_SourceWalkFacts& facts) {
  t_SourceWalk walk;
  const t_WalkRules rules = {facts, resultEndings};
  for (const std::wstring& path : paths) {
    // isFolder follows links, so a given link to a folder is walked, though links met inside it
    // are not.
    if (facts.isFolder(path)) {
      WalkFolder(path, rules, walk);
    } else if (IsSourceName(path)) {
      walk.sources.push_back(path);
    } else {
      walk.skipped.push_back(path);
    }
  }
  return walk;
}

t_SourceWalk WalkSources(const std::vector<std::wstring>& paths,
                         const std::vector<t_ResultEnding>& resultEndings) {
  t_SourceWalkFacts facts;
  facts.isFolder = [](const std::wstring& path) { return n_system::IsFolder(path); };
  facts.list = [](const std::wstring& folder) { return n_system::ListFolder(folder); };
  facts.separator = n_system::kPathSeparator;
  facts.ignoreCase = n_system::kPathsIgnoreCase;
  return WalkSources(paths, resultEndings, facts);
}

}  // namespace n_pov
