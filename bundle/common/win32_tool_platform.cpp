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

namespace n_pov::n_tools {

namespace {

std::string ToUtf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(size - 1));
  return result;
}

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(ToUtf8(wide[i]));
  LocalFree(wide);
  return result;
}

std::FILE* OpenInput(const std::string& path) {
  if (path == "-") {
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
  }
  return _wfopen(ToWide(path).c_str(), L"rb");
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

void RemoveFile(const std::string& path) { DeleteFileW(ToWide(path).c_str()); }

}  // namespace n_pov::n_tools
