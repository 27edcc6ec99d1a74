// Win32 backend of the tools' platform layer. The arguments come from the UTF-16 command
// line, not from the ANSI argv, so a path outside the ANSI code page arrives intact; the
// program starts the tools with an empty first token, which CommandLineToArgvW turns into
// an empty program name that is dropped like any other.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
// windows.h maps ReplaceFile to ReplaceFileW; ours is the tool layer's own function.
#undef ReplaceFile

#include "bundle/common/tool_platform.h"
#include "system/text.h"

namespace n_pov::n_tools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(n_system::ToUtf8(wide[i]));
  LocalFree(wide);
  return result;
}

std::FILE* OpenInput(const std::string& path) {
  if (path == "-") {
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
  }
  return _wfopen(n_system::FromUtf8(path).c_str(), L"rb");
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(n_system::FromUtf8(from).c_str(), n_system::FromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

void RemoveFile(const std::string& path) { DeleteFileW(n_system::FromUtf8(path).c_str()); }

}  // namespace n_pov::n_tools
