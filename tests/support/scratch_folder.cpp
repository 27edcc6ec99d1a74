#include "tests/support/scratch_folder.h"

#include <chrono>
#include <random>
#include <system_error>

#include "system/fs.h"
#include "tests/support/file_bytes.h"

namespace n_pov::n_test {

t_ScratchFolder::t_ScratchFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  // Tests run in parallel processes: create_directory says false when a name is taken.
  auto stamp =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      random();
  for (;; ++stamp) {
    path_ = base / ("kivo-test-" + std::to_string(stamp));
    if (std::filesystem::create_directory(path_)) break;
  }
  wide_ = WideOf(path_) + n_system::kPathSeparator;
}

t_ScratchFolder::~t_ScratchFolder() {
  // A test may leave read-only folders and files behind (on purpose, or by failing before it
  // makes them writable again); they must not block the clean-up.
  namespace fs = std::filesystem;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

std::wstring t_ScratchFolder::Write(const std::wstring& name, std::string_view bytes) const {
  const std::wstring file = File(name);
  WriteBytes(file, bytes);
  return file;
}

std::vector<std::filesystem::path> t_ScratchFolder::Entries() const {
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    entries.push_back(entry.path());
  }
  return entries;
}

}  // namespace n_pov::n_test
