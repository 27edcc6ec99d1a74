// The encoder entries: the arguments passed through, the discard device, the slot's depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle/encoders/encoder_launch.h"

using namespace n_pov;

TEST(EncoderEntry, PassesArgumentsThroughAndAddsTheSlotDepth) {
  auto args = n_encoder::EncoderArguments(
      {"--preset", "slow", "--pass", "1", "--stats", "/t/srs.stats", "-o", "NUL", "-"}, "10");
  const std::vector<std::string> expected = {
      "--preset", "slow",           "--pass", "1",
      "--stats",  "/t/srs.stats",   "-o",     n_encoder::DiscardDevice(),
      "-",        "--output-depth", "10"};
  EXPECT_EQ(args, expected);
  // Only an output named NUL is the discard device; a file called NUL elsewhere stays.
  auto kept = n_encoder::EncoderArguments({"--stats", "NUL", "-o", "/t/v0.264", "-"}, "8");
  const std::vector<std::string> same = {"--stats",        "NUL", "-o", "/t/v0.264", "-",
                                         "--output-depth", "8"};
  EXPECT_EQ(kept, same);
  EXPECT_EQ(n_encoder::EncoderArguments({}, "8"),
            (std::vector<std::string>{"--output-depth", "8"}));
}
