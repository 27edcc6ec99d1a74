// A fresh, empty folder under the system's temporary folder for one test; the destructor
// removes it with whatever is left inside, read-only entries included.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace n_pov::n_test {

class t_ScratchFolder {
 public:
  t_ScratchFolder();
  ~t_ScratchFolder();
  t_ScratchFolder(const t_ScratchFolder&) = delete;
  t_ScratchFolder& operator=(const t_ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder ending in the separator, the form in which the engine and the unpacker take
  // folders; File(name) is Wide() + name.
  const std::wstring& Wide() const { return wide_; }
  std::wstring File(const std::wstring& name) const { return wide_ + name; }
  // Writes File(name) and returns it (a test failure when it cannot).
  std::wstring Write(const std::wstring& name, std::string_view bytes) const;
  // What the folder holds directly, in no particular order.
  std::vector<std::filesystem::path> Entries() const;

 private:
  std::filesystem::path path_;
  std::wstring wide_;
};

}  // namespace n_pov::n_test
