#include "engine/source_walk.h"

#include <algorithm>

#include "engine/temp_folder.h"
#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

namespace {

wchar_t Folded(wchar_t c, bool ignoreCase) {
  return ignoreCase && c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool NameBefore(const std::wstring& a, const std::wstring& b, bool ignoreCase) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [ignoreCase](wchar_t x, wchar_t y) { return Folded(x, ignoreCase) < Folded(y, ignoreCase); });
}

void WalkFolder(const std::wstring& folder, const SourceWalkFacts& facts, SourceWalk& walk) {
  std::vector<FolderEntry> entries = facts.list(folder);
  std::stable_sort(entries.begin(), entries.end(),
                   [&facts](const FolderEntry& a, const FolderEntry& b) {
                     return NameBefore(a.name, b.name, facts.ignoreCase);
                   });
  std::wstring prefix = folder;
  if (prefix.empty() || prefix.back() != facts.separator) prefix += facts.separator;
  for (const FolderEntry& entry : entries) {
    const std::wstring path = prefix + entry.name;
    if (entry.isFolder) {
      if (entry.isLink || IsTempFolderName(entry.name, facts.ignoreCase)) continue;
      WalkFolder(path, facts, walk);
    } else if (IsSourceName(entry.name)) {
      (entry.isSpecial ? walk.notRegular : walk.sources).push_back(path);
    }
  }
}

}  // namespace

bool IsSourceName(const std::wstring& path) {
  return n_system::HasExtension(path, L"AVI") || n_system::HasExtension(path, L"AVS");
}

SourceWalk WalkSources(const std::vector<std::wstring>& paths, const SourceWalkFacts& facts) {
  SourceWalk walk;
  for (const std::wstring& path : paths) {
    if (facts.isFolder(path)) {
      WalkFolder(path, facts, walk);
    } else if (IsSourceName(path)) {
      walk.sources.push_back(path);
    } else {
      walk.skipped.push_back(path);
    }
  }
  return walk;
}

SourceWalk WalkSources(const std::vector<std::wstring>& paths) {
  SourceWalkFacts facts;
  facts.isFolder = [](const std::wstring& path) { return n_system::IsFolder(path); };
  facts.list = [](const std::wstring& folder) {
    std::vector<FolderEntry> entries;
    for (const n_system::t_FolderItem& item : n_system::ListFolder(folder)) {
      entries.push_back({item.name, item.isFolder, item.isLink, item.isSpecial});
    }
    return entries;
  };
  facts.separator = n_system::kPathSeparator;
  facts.ignoreCase = n_system::kPathsIgnoreCase;
  return WalkSources(paths, facts);
}

}  // namespace n_pov
