#include "ui/shell_commands.h"

namespace n_pov {

namespace {
std::wstring Quoted(const std::wstring& path) {
  // Windows paths cannot contain '"'; a path that does is refused rather than letting it
  // close the quotes and add arguments of its own.
  if (path.empty() || path.find(L'"') != std::wstring::npos) return std::wstring();
  return L"\"" + path + L"\"";
}
}  // namespace

std::wstring OpenWithParameters(const std::wstring& path) {
  std::wstring q = Quoted(path);
  return q.empty() ? q : L"shell32.dll,OpenAs_RunDLL " + q;
}

std::wstring SelectInExplorerParameters(const std::wstring& path) {
  std::wstring q = Quoted(path);
  return q.empty() ? q : L"/select," + q;
}

}  // namespace n_pov
