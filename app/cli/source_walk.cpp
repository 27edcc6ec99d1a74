#include "app/cli/source_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/temp_folder.h"
#include "system/file.h"
#include "system/fs.h"
#include "system/text.h"

namespace n_pov {

namespace fs = std::filesystem;

namespace {

// std::filesystem takes wide paths natively on Windows; on POSIX the bytes are UTF-8.
fs::path ToPath(const std::wstring& text) {
  if constexpr (sizeof(wchar_t) == 2) {
    return fs::path(text);
  } else {
    return fs::path(n_system::ToUtf8(text));
  }
}

std::wstring FromPath(const fs::path& path) {
  if constexpr (sizeof(wchar_t) == 2) {
    return path.wstring();
  } else {
    return n_system::FromUtf8(path.string());
  }
}

bool IsSourceName(const std::wstring& path) {
  return n_system::HasExtension(path, L"AVI") || n_system::HasExtension(path, L"AVS");
}

void AddPath(const fs::path& path, SourceWalk& walk, bool explicitArgument) {
  std::error_code error;
  // Linked folders met inside a walk are not followed: a link to a parent would never end.
  if (!explicitArgument && fs::is_symlink(path, error) && fs::is_directory(path, error)) return;
  // Nor are the program's own temporary folders: what a crashed run left there (src.avi) is
  // a copy of a source, not one.
  if (!explicitArgument && IsTempFolderName(FromPath(path.filename()), n_system::kPathsIgnoreCase) &&
      fs::is_directory(path, error)) {
    return;
  }
  if (!fs::is_directory(path, error)) {
    const std::wstring wide = FromPath(path);
    if (IsSourceName(wide)) {
      walk.sources.push_back(wide);
    } else if (explicitArgument) {
      walk.skipped.push_back(wide);
    }
    return;
  }
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) AddPath(entry, walk, false);
}

}  // namespace

SourceWalk WalkSources(const std::vector<std::wstring>& paths) {
  SourceWalk walk;
  for (const std::wstring& argument : paths) {
    std::error_code error;
    fs::path path = fs::absolute(ToPath(argument), error);
    if (error) path = ToPath(argument);
    AddPath(path.lexically_normal(), walk, true);
  }
  return walk;
}

}  // namespace n_pov
