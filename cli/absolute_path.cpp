#include "cli/absolute_path.h"

#include <filesystem>
#include <system_error>

#include "system/text.h"

namespace n_pov {

std::wstring AbsolutePath(const std::wstring& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // std::filesystem takes wide paths natively on Windows; on POSIX the bytes are UTF-8.
  if constexpr (sizeof(wchar_t) == 2) {
    const fs::path absolute = fs::absolute(fs::path(path), error);
    return error ? path : absolute.lexically_normal().wstring();
  } else {
    const fs::path absolute = fs::absolute(fs::path(n_system::ToUtf8(path)), error);
    return error ? path : n_system::FromUtf8(absolute.lexically_normal().string());
  }
}

}  // namespace n_pov
