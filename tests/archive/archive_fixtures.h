// Shared pieces of the archive tests: sample tools, in-memory archives and scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bundle/archive/archive_encoder.h"

namespace n_pov::n_test {

using t_Bytes = std::vector<std::uint8_t>;

// Eleven distinct contents: text, noise, an empty file, a one-byte file, long runs.
std::vector<t_Bytes> SampleTools();

// Small dictionary and a fast level: the properties still use lc = 8 like the real archive,
// but encoding stays quick and fits a 32-bit test process under Wine.
t_ArchiveOptions QuickOptions();

t_Bytes MakeArchive(const std::vector<t_Bytes>& tools, const t_ArchiveOptions& options = QuickOptions());
// An archive whose image is given as is, size table included, so tables can lie.
t_Bytes MakeArchiveOfImage(const t_Bytes& image, const t_ArchiveOptions& options = QuickOptions());

std::uint32_t ReadU32(const std::uint8_t* p);
void PutU32(std::uint8_t* p, std::uint32_t value);

t_Bytes ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const t_Bytes& bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class t_ScratchFolder {
 public:
  t_ScratchFolder();
  ~t_ScratchFolder();
  t_ScratchFolder(const t_ScratchFolder&) = delete;
  t_ScratchFolder& operator=(const t_ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::wstring Wide() const;  // with the trailing separator UnpackTools expects
  std::vector<std::filesystem::path> Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace n_pov::n_test
