// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace n_pov::testing_support {

class TempFolder {
 public:
  // Tries up to 100 random names under the temporary folder. create_directory returns false when
  // the name already exists, so a clash leads to another try, and the constructor throws after 100
  // clashes.
  TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() / ("kivo-config-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary folder");
  }
  // The error_code overload keeps the destructor from throwing, and any failure to remove is
  // ignored.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so that exactly one object removes the folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return (path_ / name).wstring(); }

  // Writes the bytes unchanged, with no newline translation in binary mode, replacing any file of
  // that name. Returns the full path.
  std::wstring Write(const std::wstring& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.wstring();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace n_pov::testing_support
