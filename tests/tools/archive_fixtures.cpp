#include "tests/tools/archive_fixtures.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "system/fs.h"

namespace n_pov::n_test {

std::vector<t_Bytes> SampleTools() {
  std::vector<t_Bytes> tools(11);
  const std::string line = "encoder stand-in: the quick brown fox jumps over the lazy dog\n";
  for (int i = 0; i < 2000; ++i) tools[0].insert(tools[0].end(), line.begin(), line.end());
  // tools[1] stays empty
  std::mt19937 random(20240611);
  tools[2].resize(150000);
  for (auto& b : tools[2]) b = static_cast<std::uint8_t>(random());
  tools[3] = {'x'};
  tools[4].assign(70000, 0);  // one long run
  for (int i = 0; i < 4096; ++i) tools[5].push_back(static_cast<std::uint8_t>(i * 7 + (i >> 8)));
  for (std::size_t t = 6; t < 11; ++t) {
    const std::string text = "library " + std::to_string(t) + " ";
    for (std::size_t n = 0; n < 300 * t; ++n) tools[t].insert(tools[t].end(), text.begin(), text.end());
    tools[t].push_back(static_cast<std::uint8_t>(0xF0 + t));
  }
  return tools;
}

t_ArchiveOptions QuickOptions() {
  t_ArchiveOptions options;
  options.dictionaryBytes = 1u << 20;
  options.level = 5;
  return options;
}

t_Bytes MakeArchiveOfImage(const t_Bytes& image, const t_ArchiveOptions& options) {
  t_Bytes archive;
  std::string error;
  if (!EncodeToolArchive(image, options, archive, error)) throw std::runtime_error(error);
  return archive;
}

t_Bytes MakeArchive(const std::vector<t_Bytes>& tools, const t_ArchiveOptions& options) {
  t_Bytes image;
  std::string error;
  if (!BuildToolImage(tools, image, error)) throw std::runtime_error(error);
  return MakeArchiveOfImage(image, options);
}

std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

t_Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return t_Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const t_Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

t_ScratchFolder::t_ScratchFolder() {
  std::random_device device;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("kivo-archive-test-" + std::to_string(stamp) + "-" + std::to_string(device()));
  std::filesystem::create_directories(path_);
}

t_ScratchFolder::~t_ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::wstring t_ScratchFolder::Wide() const { return path_.wstring() + n_system::kPathSeparator; }

std::vector<std::filesystem::path> t_ScratchFolder::Entries() const {
  std::vector<std::filesystem::path> entries;
  for (const auto& e : std::filesystem::directory_iterator(path_)) entries.push_back(e.path());
  return entries;
}

}  // namespace n_pov::n_test
