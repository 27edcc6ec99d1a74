/*
 * Builds the inputs of the archive tests. MakeArchive packs rows into an image with BuildToolImage
 * and passes it to MakeArchiveOfImage for EncodeToolArchive; either failure becomes a
 * runtime_error with the error text. ReadU32 and PutU32 read and write little-endian 32-bit
 * fields, so tests can check headers and rewrite size tables.
 */
#include "tests/tools/archive_fixtures.h"

#include <random>
#include <stdexcept>

namespace n_pov::n_test {

std::vector<t_Bytes> SampleTools() {
  std::vector<t_Bytes> tools(11);
  const std::string line = "encoder stand-in: the quick brown fox jumps over the lazy dog\n";
  for (int i = 0; i < 2000; ++i) tools[0].insert(tools[0].end(), line.begin(), line.end());
  // tools[1] stays empty
  std::mt19937 random(20240611);
  // The fixed seed gives the same 150000 noise bytes on every run.
  tools[2].resize(150000);
  for (auto& b : tools[2]) b = static_cast<std::uint8_t>(random());
  tools[3] = {'x'};
  tools[4].assign(70000, 0);  // one long run
  // Keeps the low byte of i * 7 + i / 256: i = 300 gives 2101, stored as 53.
  for (int i = 0; i < 4096; ++i) tools[5].push_back(static_cast<std::uint8_t>(i * 7 + (i >> 8)));
  for (std::size_t t = 6; t < 11; ++t) {
    const std::string text = "library " + std::to_string(t) + " ";
    // Row 6 repeats its 10-byte text 1800 times, then gets the closing byte 0xF6, so every row
    // ends differently.
    for (std::size_t n = 0; n < 300 * t; ++n) {
      tools[t].insert(tools[t].end(), text.begin(), text.end());
    }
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

}  // namespace n_pov::n_test
