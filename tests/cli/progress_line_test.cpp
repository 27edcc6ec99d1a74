// The terminal's live line and its figures: how numbers are written and what a narrow
// terminal gives up first.
#include <gtest/gtest.h>

#include "cli/progress_line.h"

namespace n_pov {
namespace {

TEST(ProgressLine, Figures) {
  const struct {
    double seconds;
    const char* text;
  } durations[] = {{0, "0:00"},       {7.4, "0:07"}, {59.6, "1:00"},     {725, "12:05"},
                   {3723, "1:02:03"}, {-3, "0:00"},  {36000, "10:00:00"}};
  for (const auto& c : durations) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;

  const struct {
    double fps;
    const char* text;
  } rates[] = {{41.26, "41.3 fps"}, {0.44, "0.4 fps"}, {99.96, "100 fps"}, {250.4, "250 fps"}};
  for (const auto& c : rates) EXPECT_EQ(FramesPerSecondText(c.fps), c.text) << c.fps;

  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0 bytes"},        {999, "999 bytes"},      {1000, "1.00 kB"},
               {1500, "1.50 kB"},     {999600, "1.00 MB"},     {12345678, "12.3 MB"},
               {123456789, "123 MB"}, {4700000000, "4.70 GB"}, {99960, "100 kB"}};
  for (const auto& c : sizes) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(ProgressLine, ColumnsAndCuts) {
  EXPECT_EQ(Bar(0, 10), "[----------]");
  EXPECT_EQ(Bar(45, 10), "[####------]");
  EXPECT_EQ(Bar(250, 4), "[####]");
  EXPECT_EQ(Columns("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(FitWidth("abc", 5), "abc  ");
  EXPECT_EQ(FitWidth("abcdef", 4), "abcd");
  EXPECT_EQ(FitWidth("\xC3\xA9t\xC3\xA9!", 3), "\xC3\xA9t\xC3\xA9");  // cut between characters
  EXPECT_EQ(FitWidth("a\xFE\x80xyz", 4), "a\xFE\x80x");               // stray bytes: a column each
  EXPECT_EQ(ShortenMiddle("holiday.avi", 11), "holiday.avi");
  EXPECT_EQ(ShortenMiddle("holiday at the seaside.avi", 12), "holid....avi");
  EXPECT_EQ(ShortenMiddle("\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage.avi", 9), "\xC3\xA9t\xC3\xA9...avi");
}

TEST(ProgressLine, NarrowTerminalsKeepTheStageWhole) {
  t_LiveLinePieces pieces;
  pieces.number = "[1/3]";
  pieces.name = "holiday at the seaside.avi";
  pieces.preset = "fast";
  pieces.stage = "Encoding video, pass 1/2";
  pieces.fps = 41.26;
  pieces.secondsLeft = 133;
  pieces.progress = 45;
  const struct {
    unsigned width;
    const char* line;
  } cases[] = {
      {120,
       "[1/3] holiday at the seaside.avi (fast) Encoding video, pass 1/2 | 41.3 fps | 2:13 left "
       "[#########-----------] 45%      "},
      {104,
       "[1/3] holiday at the seaside.avi (fast) Encoding video, pass 1/2 | 41.3 fps | 2:13 left "
       "[####------] 45%"},
      {100,
       "[1/3] holiday at the seaside.avi (fast) Encoding video, pass 1/2 | 41.3 fps | 2:13 left "
       "45%         "},
      {79, "[1/3] holida...e.avi (fast) Encoding video, pass 1/2 | 41.3 fps | 2:13 left 45%"},
      // Too narrow for everything: the name keeps 12 columns, the line's end is cut.
      {60, "[1/3] holid....avi (fast) Encoding video, pass 1/2 | 41.3 fp"},
  };
  for (const auto& c : cases) {
    const std::string line = LiveLine(pieces, c.width);
    EXPECT_EQ(line, c.line) << c.width;
    EXPECT_EQ(Columns(line), c.width);
  }
  // A long preset name gives up its middle once the source's name is down to 12 columns.
  pieces.preset = "two passes, slow";
  EXPECT_EQ(LiveLine(pieces, 79),
            "[1/3] holid....avi (tw...w) Encoding video, pass 1/2 | 41.3 fps | 2:13 left 45%");
  pieces.preset = "fast";
  // Figures not known yet are left out, not shown as zeros.
  pieces.fps = -1;
  pieces.secondsLeft = -1;
  pieces.stage = "Encoding audio";
  EXPECT_EQ(LiveLine(pieces, 81),
            "[1/3] holiday at the seaside.avi (fast) Encoding audio [#########-----------] 45%");
}

}  // namespace
}  // namespace n_pov
