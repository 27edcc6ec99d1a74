// A fresh folder under the system's temp folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <random>
#include <string>

#include "system/text.h"

namespace n_pov::n_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    for (;;) {  // a fresh name: create_directory says false when it already exists
      path_ = std::filesystem::temp_directory_path() / ("kivo-engine-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A wide path inside the folder.
  std::wstring Wide(const std::string& name) const { return n_system::FromUtf8((path_ / name).u8string()); }

 private:
  std::filesystem::path path_;
};

}  // namespace n_pov::n_test
