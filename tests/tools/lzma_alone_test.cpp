// Cross-check of the archives the build packs against an independent decoder: Debian's
// lzma_alone reads the same stream once it is given the classic 13-byte .lzma header
// (the 5 property bytes, then the unpacked size as 64 bits).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/archive_fixtures.h"
#include "tools/archive_image.h"

namespace n_pov {
namespace {

using n_test::t_Bytes;

struct t_PackedArchive {
  std::string archive;
  std::string inputList;  // one input file per line, in tool-table order
  bool defaultOptions;    // packed without extra writer options
};

// Paths written by tests/tools/CMakeLists.txt at generation time.
const t_PackedArchive kArchives[] = {
    {KIVO_TEST_ARCHIVE, KIVO_TEST_ARCHIVE_INPUTS, true},
    {KIVO_PROJECT_ARCHIVE, KIVO_PROJECT_ARCHIVE_INPUTS, KIVO_PROJECT_ARCHIVE_DEFAULT_OPTIONS},
};

t_Bytes ExpectedImage(const std::string& inputList) {
  std::ifstream list(inputList);
  std::vector<t_Bytes> files;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) files.push_back(n_test::ReadByteVector(line));
  }
  t_Bytes image;
  std::string error;
  if (!BuildToolImage(files, image, error)) ADD_FAILURE() << inputList << ": " << error;
  return image;
}

TEST(PackedArchive, HeaderStatesTheDefaultProperties) {
  for (const auto& packed : kArchives) {
    SCOPED_TRACE(packed.archive);
    const t_Bytes archive = n_test::ReadByteVector(packed.archive);
    ASSERT_GE(archive.size(), 16u);
    EXPECT_EQ(n_test::ReadU32(archive.data()), ExpectedImage(packed.inputList).size());
    if (!packed.defaultOptions) continue;
    // lc 8, lp 0, pb 0; 64 MiB dictionary; reserved bytes zero.
    EXPECT_EQ(t_Bytes(archive.begin() + 4, archive.begin() + 16),
              (t_Bytes{0x08, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0}));
  }
}

TEST(PackedArchive, LzmaAloneDecodesTheStreamToTheImage) {
  n_test::t_ScratchFolder scratch;
  for (const auto& packed : kArchives) {
    SCOPED_TRACE(packed.archive);
    const t_Bytes archive = n_test::ReadByteVector(packed.archive);
    ASSERT_GE(archive.size(), 16u);
    t_Bytes classic(archive.begin() + 4, archive.begin() + 9);
    for (int i = 0; i < 8; ++i) classic.push_back(i < 4 ? archive[i] : 0);
    classic.insert(classic.end(), archive.begin() + 16, archive.end());
    const auto in = scratch.Path() / "archive.lzma";
    const auto out = scratch.Path() / "image.bin";
    n_test::WriteBytes(in, classic);
    const std::string command =
        "lzma_alone d '" + in.string() + "' '" + out.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const t_Bytes expected = ExpectedImage(packed.inputList);
    EXPECT_EQ(n_test::ReadByteVector(out), expected);

    // And our own decoder agrees on the same bytes.
    t_ArchiveHeader header;
    ASSERT_TRUE(ParseToolArchiveHeader(archive.data(), archive.data() + archive.size(), header));
    t_Bytes image(header.unpackedSize);
    ASSERT_TRUE(DecodeToolArchive(header, image.data(), image.size()));
    EXPECT_EQ(image, expected);
  }
}

}  // namespace
}  // namespace n_pov
