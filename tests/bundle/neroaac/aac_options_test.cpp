// The AAC encoder's command line: the options presets give, and the rest refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bundle/neroaac/aac_options.h"

using namespace n_pov;

// Each row gives the arguments, whether they are accepted, and the rate mode and -ignorelength
// flag that should come out. Refused: a quality above 1.0, a non-number, a negative bitrate, the
// -he and -hev2 profiles, an unknown switch, and a missing or valueless -of, each with a message.
TEST(AacCommandLine, ParsesThePresetOptionsAndRefusesTheRest) {
  using t_Rate = n_aac::t_AacOptions::t_Rate;
  struct t_Case {
    std::vector<std::string> args;
    bool ok;
    t_Rate rate;
    double q;
    std::uint32_t br;
    bool ignore;
  } cases[] = {
      {{"-q", "0.5", "-if", "-", "-of", "a.aac"}, true, t_Rate::kQuality, 0.5, 0, false},
      {{"-br", "60000", "-if", "-", "-of", "a.aac"}, true, t_Rate::kAverage, 0.5, 60000, false},
      {{"-cbr", "96000", "-lc", "-ignorelength", "-if", "x.wav", "-of", "a.aac"},
       true,
       t_Rate::kConstant,
       0.5,
       96000,
       true},
      {{"-q", "1.0", "-if", "-", "-of", "a.aac"}, true, t_Rate::kQuality, 1.0, 0, false},
      {{"-q", "1.5", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-q", "abc", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-br", "-5", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-he", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-hev2", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-x", "-if", "-", "-of", "a.aac"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-if", "-"}, false, t_Rate::kQuality, 0, 0, false},
      {{"-if", "-", "-of"}, false, t_Rate::kQuality, 0, 0, false},
  };
  for (const auto& c : cases) {
    n_aac::t_AacOptions o;
    std::string error;
    ASSERT_EQ(n_aac::ParseAacOptions(c.args, o, error), c.ok) << c.args[0] << " " << error;
    // Only the field of the chosen mode is compared, so the 0.5 in the bitrate rows is never read.
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(o.rate, c.rate);
    if (c.rate == t_Rate::kQuality) {
      EXPECT_DOUBLE_EQ(o.quality, c.q);
    } else {
      EXPECT_EQ(o.bitrate, c.br);
    }
    EXPECT_EQ(o.ignoreLength, c.ignore);
  }
  // The result grows with the channel count: two channels at 0.5 and one channel at 1.0 both give
  // 160000, two at 0.0 give 32000, and six at 0.25 give 240000.
  EXPECT_EQ(n_aac::QualityBitrate(0.5, 2), 160000u);
  EXPECT_EQ(n_aac::QualityBitrate(1.0, 1), 160000u);
  EXPECT_EQ(n_aac::QualityBitrate(0.0, 2), 32000u);
  EXPECT_EQ(n_aac::QualityBitrate(0.25, 6), 240000u);
}
