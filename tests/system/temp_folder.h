// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "system/fs.h"
#include "system/text.h"

namespace n_pov::n_test {

class TempFolder {
 public:
  TempFolder() {
    const auto base = std::filesystem::temp_directory_path();
    // Counts up from the clock's tick count until create_directory makes a new folder. It returns
    // false when the name exists, so two instances never share a folder, and it throws on any
    // other error.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;; ++stamp) {
      path_ = base / ("kivo-test-" + std::to_string(stamp));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copies are deleted, because two owners would both remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return Wide() + n_system::kPathSeparator + name; }
  std::wstring Wide() const { return n_system::FromUtf8(path_.u8string()); }

 private:
  std::filesystem::path path_;
};

// Wide paths through UTF-8, so no locale decides how a non-ASCII name converts.
inline std::filesystem::path PathOf(const std::wstring& path) {
  return std::filesystem::u8path(n_system::ToUtf8(path));
}

inline std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // trunc replaces any existing contents. A failed open or write is not reported.
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace n_pov::n_test
