// The gapless tag the AAC encoder writes and the muxer reads.
#include <gtest/gtest.h>

#include "bundle/common/gapless_tag.h"

using namespace n_pov;

TEST(GaplessTag, ReadsWhatTheEncoderWritesAndTheCommonSpellings) {
  n_tools::t_GaplessInfo written{1024, 512, 192000};
  n_tools::t_GaplessInfo read;
  ASSERT_TRUE(n_tools::ParseGaplessTag(n_tools::FormatGaplessTag(written), read));
  EXPECT_EQ(read.priming, 1024u);
  EXPECT_EQ(read.padding, 512u);
  EXPECT_EQ(read.samples, 192000u);
  // The hex is upper case, as other encoders write it; lower case is read too.
  EXPECT_EQ(n_tools::FormatGaplessTag({0x840, 0x1CA, 0x3F31F6}).substr(0, 44),
            " 00000000 00000840 000001CA 00000000003F31F6");
  ASSERT_TRUE(n_tools::ParseGaplessTag(" 00000000 00000840 000001ca 00000000003f31f6", read));
  EXPECT_EQ(read.priming, 0x840u);
  EXPECT_EQ(read.padding, 0x1CAu);
  EXPECT_EQ(read.samples, 0x3F31F6u);
  for (const char* bad :
       {"", " 00000000 00000840 000001CA", " 00000000 0000084G 000001CA 0000000000000001",
        " 00000000 100000840 000001CA 0000000000000001",
        " 00000000 00000840 000001CA 0000000000000000"}) {
    n_tools::t_GaplessInfo untouched{1, 2, 3};
    EXPECT_FALSE(n_tools::ParseGaplessTag(bad, untouched)) << '"' << bad << '"';
    EXPECT_EQ(untouched.samples, 3u) << "a refused tag leaves the info as it was";
  }
}
