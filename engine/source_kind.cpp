#include "engine/source_kind.h"

#include <iterator>

namespace n_pov {

const wchar_t* const kMediaExtensions[] = {
    L".mp4", L".m4v", L".mov",  L".3gp", L".mkv", L".webm", L".ts",  L".m2ts",
    L".mts", L".mpg", L".mpeg", L".vob", L".flv", L".wmv",  L".asf", L".ogv",
};
const std::size_t kMediaExtensionCount = std::size(kMediaExtensions);

namespace {

const wchar_t kAviExtension[] = L".avi";
const wchar_t kScriptExtension[] = L".avs";

// ASCII letters only: every extension above is ASCII, and a non-ASCII letter folded by a
// locale could make a name match that the file system would show differently.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// The name must have something before the extension: ".avi" alone is a hidden file's name.
bool EndsIn(const std::wstring& path, const std::wstring& extension) {
  if (path.size() <= extension.size()) return false;
  const std::size_t start = path.size() - extension.size();
  const wchar_t before = path[start - 1];
  if (before == L'/' || before == L'\\') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (Lower(path[start + i]) != extension[i]) return false;
  }
  return true;
}

struct t_Match {
  t_SourceFileKind kind = kSourceKindUnset;
  const wchar_t* extension = L"";
};

t_Match MatchOf(const std::wstring& path) {
  if (EndsIn(path, kAviExtension)) return {kSourceAvi, kAviExtension};
  if (EndsIn(path, kScriptExtension)) return {kSourceAviSynth, kScriptExtension};
  for (const wchar_t* extension : kMediaExtensions) {
    if (EndsIn(path, extension)) return {kSourceMedia, extension};
  }
  return {};
}

}  // namespace

t_SourceFileKind SourceKindOf(const std::wstring& path) { return MatchOf(path).kind; }

std::wstring SourceExtension(const std::wstring& path) { return MatchOf(path).extension; }

namespace {
std::wstring Patterns(bool withScripts) {
  std::wstring pattern = std::wstring(L"*") + kAviExtension;
  if (withScripts) pattern += std::wstring(L";*") + kScriptExtension;
  for (const wchar_t* extension : kMediaExtensions) pattern += std::wstring(L";*") + extension;
  return pattern;
}
}  // namespace

std::wstring SupportedPattern() { return Patterns(true); }

std::wstring VideoFilePattern() { return Patterns(false); }

}  // namespace n_pov
