// The pure half of the unpacker on in-memory archives: header, decoding, size table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/tools/archive_fixtures.h"
#include "tools/archive_image.h"

namespace n_pov {
namespace {

using n_test::t_Bytes;

// The image as UnpackTools gets it before it writes anything.
bool Accepts(const t_Bytes& archive, n_system::t_PageBuffer& image, t_ToolBytesTable& tools) {
  return ReadToolArchive(archive.data(), archive.data() + archive.size(), image, tools);
}

bool Accepts(const t_Bytes& archive) {
  n_system::t_PageBuffer image;
  t_ToolBytesTable tools;
  return Accepts(archive, image, tools);
}

TEST(ToolArchiveImage, RoundTripsAcrossTheLzmaPropertyRange) {
  struct t_Case {
    unsigned lc, lp, pb;
    std::uint32_t dictionary;
  };
  const t_Case cases[] = {
      {8, 0, 0, 1u << 20},  // the real archive's properties (smaller dictionary)
      {3, 0, 2, 1u << 16},  // the SDK's defaults
      {0, 4, 4, 1u << 12},
      {8, 4, 4, 3u << 20},  // lc + lp = 12, far beyond what liblzma takes
  };
  const std::vector<t_Bytes> sample = n_test::SampleTools();
  for (const t_Case& c : cases) {
    SCOPED_TRACE("lc " + std::to_string(c.lc) + " lp " + std::to_string(c.lp) + " pb " +
                 std::to_string(c.pb));
    t_ArchiveOptions options = n_test::QuickOptions();
    options.literalContextBits = c.lc;
    options.literalPositionBits = c.lp;
    options.positionBits = c.pb;
    options.dictionaryBytes = c.dictionary;
    const t_Bytes archive = n_test::MakeArchive(sample, options);

    std::uint64_t total = 44;
    for (const auto& t : sample) total += t.size();
    ASSERT_GT(archive.size(), 16u);
    EXPECT_EQ(n_test::ReadU32(archive.data()), total);
    EXPECT_EQ(archive[4], (c.pb * 5 + c.lp) * 9 + c.lc);
    EXPECT_EQ(n_test::ReadU32(archive.data() + 5), c.dictionary);
    EXPECT_EQ(t_Bytes(archive.begin() + 9, archive.begin() + 16), t_Bytes(7, 0));

    n_system::t_PageBuffer image;
    t_ToolBytesTable tools;
    ASSERT_TRUE(Accepts(archive, image, tools));
    for (std::size_t i = 0; i < kToolCount; ++i) {
      EXPECT_EQ(t_Bytes(tools[i].begin, tools[i].begin + tools[i].size), sample[i]) << "row " << i;
    }
  }
}

TEST(ToolArchiveImage, RejectsDamagedArchives) {
  const t_Bytes good = n_test::MakeArchive(n_test::SampleTools());
  ASSERT_TRUE(Accepts(good));
  const std::uint32_t u = n_test::ReadU32(good.data());
  const auto withU = [&](std::uint32_t value) {
    t_Bytes a = good;
    n_test::PutU32(a.data(), value);
    return a;
  };
  const auto cut = [&](std::size_t length) { return t_Bytes(good.begin(), good.begin() + length); };
  t_Bytes badProperties = good;
  badProperties[4] = 9 * 5 * 5;  // first value past pb = 4, lp = 4, lc = 8

  const struct {
    const char* what;
    t_Bytes archive;
  } cases[] = {
      {"empty", {}},
      {"shorter than the header", cut(15)},
      {"header without stream", cut(16)},
      {"stream cut in half", cut(16 + (good.size() - 16) / 2)},
      {"last stream byte missing", cut(good.size() - 1)},
      {"U one too large", withU(u + 1)},
      {"U one too small", withU(u - 1)},
      {"U below the size table", withU(43)},
      {"U zero", withU(0)},
      {"properties out of range", badProperties},
  };
  for (const auto& c : cases) EXPECT_FALSE(Accepts(c.archive)) << c.what;
}

TEST(ToolArchiveImage, RejectsFlippedStreamBytes) {
  // The format has no checksum; a damaged stream shows as a decoder error or a range coder
  // that does not close where the image ends. Every flip tried here must be caught.
  const t_Bytes good = n_test::MakeArchive(n_test::SampleTools());
  const std::size_t flips = 150;
  for (std::size_t k = 0; k < flips; ++k) {
    const std::size_t at = 16 + k * (good.size() - 16) / flips;
    t_Bytes bad = good;
    bad[at] ^= 0x5A;
    EXPECT_FALSE(Accepts(bad)) << "flip at " << at;
  }
}

TEST(ToolArchiveImage, StreamMustFillTheWholeImage) {
  // An end mark lets a stream stop early with the decoder content. Here it stops one byte short
  // of a U whose size table adds up, so only the count of decoded bytes can tell.
  t_Bytes image;
  std::string error;
  ASSERT_TRUE(BuildToolImage(n_test::SampleTools(), image, error));
  t_ArchiveOptions options = n_test::QuickOptions();
  options.endMark = true;
  const t_Bytes complete = n_test::MakeArchiveOfImage(image, options);
  EXPECT_TRUE(Accepts(complete));

  n_test::PutU32(image.data() + 4 * 10, n_test::ReadU32(image.data() + 4 * 10) + 1);
  t_Bytes short_ = n_test::MakeArchiveOfImage(image, options);
  n_test::PutU32(short_.data(), static_cast<std::uint32_t>(image.size() + 1));
  EXPECT_FALSE(Accepts(short_));
}

TEST(ToolArchiveImage, SizeTableMustAddUpToTheImage) {
  const std::vector<t_Bytes> sample = n_test::SampleTools();
  t_Bytes image;
  std::string error;
  ASSERT_TRUE(BuildToolImage(sample, image, error));

  t_Bytes longer = image;  // the files claim one byte more than the image has
  n_test::PutU32(longer.data(), n_test::ReadU32(longer.data()) + 1);
  t_Bytes shorter = image;  // one byte of the image belongs to no file
  n_test::PutU32(shorter.data() + 4 * 10, n_test::ReadU32(shorter.data() + 4 * 10) - 1);
  // Sizes whose 32-bit sum wraps around to the right total: 11 + (2^32 - 1) = 2^32 + 10.
  t_Bytes wrapping(44 + 10, 'w');
  for (int i = 0; i < 11; ++i) n_test::PutU32(wrapping.data() + 4 * i, 0);
  n_test::PutU32(wrapping.data(), 11);
  n_test::PutU32(wrapping.data() + 4, 0xFFFFFFFFu);

  const struct {
    const char* what;
    t_Bytes image;
    bool accepted;
  } cases[] = {
      {"consistent", image, true},
      {"sizes exceed the image", longer, false},
      {"sizes fall short of the image", shorter, false},
      {"sizes wrap 32 bits", wrapping, false},
      {"all files empty", t_Bytes(44, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t_ToolBytesTable tools;
    EXPECT_EQ(SplitToolImage(c.image.data(), c.image.size(), tools), c.accepted);
    // The same images through the whole chain: the stream is sound, only the table lies.
    EXPECT_EQ(Accepts(n_test::MakeArchiveOfImage(c.image)), c.accepted);
  }
}

TEST(ToolArchiveImage, RandomDamageNeverReadsOutsideTheImage) {
  // Many small mutations of a small archive; whatever the decoder makes of them, an accepted
  // result must describe files that lie inside the decoded image. (Run under a sanitizer, this
  // is also the out-of-bounds test of the decoder path.)
  std::vector<t_Bytes> sample(11);
  for (std::size_t i = 0; i < sample.size(); ++i) {
    sample[i].assign(40 + 13 * i, static_cast<std::uint8_t>('a' + i));
  }
  const t_Bytes good = n_test::MakeArchive(sample);
  std::mt19937 random(7);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    t_Bytes bad = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
      bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
    }
    if (random() % 4 == 0) bad.resize(random() % bad.size());
    n_system::t_PageBuffer image;
    t_ToolBytesTable tools;
    if (!Accepts(bad, image, tools)) continue;
    ++accepted;
    for (const t_ToolBytes& t : tools) {
      ASSERT_GE(t.begin, image.Data());
      ASSERT_LE(t.begin + t.size, image.Data() + image.Size());
    }
  }
  // Mutations of the reserved bytes (9..15) are harmless; everything else should fail.
  EXPECT_LT(accepted, 3000 / 4);
}

}  // namespace
}  // namespace n_pov
