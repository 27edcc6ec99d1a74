// Names of the program's temporary folders, where they go, and the test that keeps a source
// out of them.
#include "engine/temp_folder.h"

#include "system/fs.h"

namespace n_pov {

namespace {

constexpr wchar_t kTempFolderName[] = L"TEMP Kivo Encoder";
constexpr std::size_t kTempFolderNameLength =
    sizeof kTempFolderName / sizeof kTempFolderName[0] - 1;

wchar_t FoldAscii(wchar_t c) {
  // Folds ASCII a to z only; any other character compares unchanged.
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Compares exactly n characters; the caller makes sure both strings hold that many.
bool SameText(const wchar_t* a, const wchar_t* b, std::size_t n, bool ignoreCase) {
  for (std::size_t i = 0; i < n; ++i) {
    if (ignoreCase ? FoldAscii(a[i]) != FoldAscii(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::wstring TempFolderFor(const std::wstring& sourcePath) {
  // The separator closes the name so TempFolderSibling can take it back off the end.
  return n_system::TempFolderPlace(sourcePath) + kTempFolderName + n_system::kPathSeparator;
}

bool IsTempFolderName(const std::wstring& name, bool ignoreCase) {
  if (name.size() < kTempFolderNameLength ||
      !SameText(name.c_str(), kTempFolderName, kTempFolderNameLength, ignoreCase)) {
    return false;
  }
  if (name.size() == kTempFolderNameLength) return true;
  // " N": a space and a number from 2 to 99 without leading zero.
  const std::wstring tail = name.substr(kTempFolderNameLength);
  // A space and a first digit of 1 to 9 must follow: " 07", "5" and " 100" fail here.
  if (tail.size() < 2 || tail.size() > 3 || tail[0] != L' ' || tail[1] < L'1' || tail[1] > L'9') {
    return false;
  }
  if (tail.size() == 3) return tail[2] >= L'0' && tail[2] <= L'9';
  // With one digit, " 1" names the base itself and is refused, leaving " 2" to " 9"; with two
  // digits, " 10" to " 99" pass.
  return tail[1] != L'1';
}

bool SameFileName(const std::wstring& a, const std::wstring& b, bool ignoreCase) {
  return a.size() == b.size() && SameText(a.c_str(), b.c_str(), a.size(), ignoreCase);
}

std::wstring TempFolderSibling(const std::wstring& base, unsigned n) {
  // An n of 0 or 1 is the base itself, which is Claim's first candidate.
  if (n <= 1 || base.empty()) return base;
  const wchar_t separator = base.back();
  // The trailing separator moves past the number: n = 3 gives the base, " 3", then the separator.
  return base.substr(0, base.size() - 1) + L" " + std::to_wstring(n) + separator;
}

bool LiesInTempFolder(const std::wstring& path, wchar_t separator, bool ignoreCase) {
  // Every component but the last (the file's own name) is a folder on the way.
  std::size_t begin = 0;
  // Only text ending at a separator is tested, so the file's name is never matched; an empty
  // component from a doubled separator simply fails.
  for (std::size_t end = path.find(separator); end != std::wstring::npos;
       end = path.find(separator, begin)) {
    if (IsTempFolderName(path.substr(begin, end - begin), ignoreCase)) return true;
    begin = end + 1;
  }
  return false;
}

const wchar_t* TempFolderVerdictText(n_system::t_TempFolderVerdict verdict) {
  switch (verdict) {
    case n_system::t_TempFolderVerdict::kUsable: return L"usable";
    case n_system::t_TempFolderVerdict::kLink: return L"a link, not a folder";
    case n_system::t_TempFolderVerdict::kNotFolder: return L"not a folder";
    case n_system::t_TempFolderVerdict::kOtherOwner: return L"owned by another user";
    case n_system::t_TempFolderVerdict::kOthersMayWrite: return L"others may write to it";
    case n_system::t_TempFolderVerdict::kUnreadable: return L"cannot be opened";
    case n_system::t_TempFolderVerdict::kLeftovers: return L"its leftovers cannot be deleted";
  }
  // A value outside the listed verdicts gives empty text.
  return L"";
}

}  // namespace n_pov
