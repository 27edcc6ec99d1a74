// The progress sums of a task: audio first, then every pass of every video stream.
#include <gtest/gtest.h>

#include "engine/progress.h"

namespace n_pov {
namespace {

TEST(Progress, AudioThenVideoSums) {
  // One audio stream: 1 + 8p/100.
  EXPECT_EQ(AudioProgress(1, 1, 0), 1);
  EXPECT_EQ(AudioProgress(1, 1, 50), 5);
  EXPECT_EQ(AudioProgress(1, 1, 100), 9);
  // Two: the second starts at 1 + 8/2.
  EXPECT_EQ(AudioProgress(2, 2, 0), 5);
  EXPECT_EQ(AudioProgress(2, 2, 100), 9);
  EXPECT_EQ(AudioProgress(2, 3, 99), 5);  // 1 + 8/3 + 792/300, each term divided on its own

  // One video stream, two passes: 9 + 45(n-1) + 90p/200.
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 2, 0), 9);
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 2, 100), 54);
  EXPECT_EQ(VideoPassProgress(1, 2, 1, 2, 50), 9 + 45 + 22);
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 1, 2), 54);
  EXPECT_EQ(VideoPassDoneProgress(1, 2, 1, 2), 99);
  // Three passes of one stream: 9 + n*90/3.
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 1, 3), 39);
  EXPECT_EQ(VideoPassDoneProgress(1, 2, 1, 3), 69);
  // Two streams, one pass: the second stream starts at 9 + 45.
  EXPECT_EQ(VideoPassProgress(2, 1, 2, 1, 0), 54);
  EXPECT_EQ(VideoPassDoneProgress(1, 1, 2, 1), 54);
  // A preset with no passes still runs one and must not divide by zero.
  EXPECT_EQ(VideoPassProgress(1, 1, 1, 0, 100), 99);
  // The sum is a byte: a stream count beyond the table's intent wraps rather than grows.
  EXPECT_EQ(VideoPassDoneProgress(200, 1, 1, 1), static_cast<std::uint8_t>(9 + 199 * 90 + 90));
}

}  // namespace
}  // namespace n_pov
