// Shared pieces of the archive tests: sample tools and in-memory archives.
#pragma once

#include <cstdint>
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

t_Bytes MakeArchive(const std::vector<t_Bytes>& tools,
                    const t_ArchiveOptions& options = QuickOptions());
// An archive whose image is given as is, size table included, so tables can lie.
t_Bytes MakeArchiveOfImage(const t_Bytes& image, const t_ArchiveOptions& options = QuickOptions());

std::uint32_t ReadU32(const std::uint8_t* p);
void PutU32(std::uint8_t* p, std::uint32_t value);

}  // namespace n_pov::n_test
