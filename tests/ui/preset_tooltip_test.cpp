/*
 * Tests the geometry and content of the preset hint. HintMetricsFor derives row, label, icon and
 * bar sizes from two DPI values and a DPI class. The content size and the bar positions are
 * computed from those metrics. SegmentColour decides the colour of each of the sixteen meter
 * segments for a value.
 */
#include "ui/preset_tooltip.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(PresetTooltip, MetricsAt96And120Dpi) {
  // At 96 DPI and class 0, rows are 18 high and labels 150 wide. The content is 260 by 80, and 18
  // more, matching rowHeight, when HintContentSize is passed true. The bars start at 162, which is
  // 12 past the labels.
  t_HintMetrics m = HintMetricsFor(96, 96, 0);
  EXPECT_EQ(m.rowHeight, 18);
  EXPECT_EQ(m.labelWidth, 150);
  EXPECT_EQ(HintContentSize(m, false).width, 260);
  EXPECT_EQ(HintContentSize(m, false).height, 80);
  EXPECT_EQ(HintContentSize(m, true).height, 98);
  EXPECT_EQ(HintBarsLeft(m), 162);
  EXPECT_EQ(HintFirstBarTop(m), 7);

  m = HintMetricsFor(120, 120, 1);
  EXPECT_EQ(m.rowHeight, 22);
  EXPECT_EQ(m.labelWidth, 187);
  EXPECT_EQ(m.iconSize, 15);
  EXPECT_EQ(HintFirstBarTop(m), 8) << "odd slack puts the bar half a pixel lower";
}

TEST(PresetTooltip, BarWidthIsFifteenStepsPlusOneSegment) {
  for (int c = 0; c < 4; ++c) {
    t_HintMetrics m = HintMetricsFor(96, 96, c);
    // A bar holds 16 segments: 15 steps from the first segment to the last, plus the last
    // segment's own width.
    EXPECT_EQ(m.barWidth, 15 * m.segmentStep + m.segmentWidth) << c;
  }
  EXPECT_EQ(HintMetricsFor(192, 192, 3).iconSize, 24);
}

TEST(PresetTooltip, SegmentsFillLikeALevelMeter) {
  // Counts how many of the 16 positions get the given colour for a value.
  auto count = [](int value, t_BarColour colour) {
    int n = 0;
    for (int p = 0; p < 16; ++p) n += SegmentColour(p, value) == colour;
    return n;
  };
  EXPECT_EQ(count(0, t_BarColour::kGrey), 16);
  // At the full value of 16 all segments are lit: 3 red-orange, 5 amber and 8 green. At 10, six
  // are grey and only 2 green, so the green segments are the last to light.
  EXPECT_EQ(count(16, t_BarColour::kRedOrange), 3);
  EXPECT_EQ(count(16, t_BarColour::kAmber), 5);
  EXPECT_EQ(count(16, t_BarColour::kGreen), 8);
  EXPECT_EQ(count(10, t_BarColour::kGreen), 2);
  EXPECT_EQ(count(10, t_BarColour::kGrey), 6);
  EXPECT_EQ(ColourRef(t_BarColour::kRedOrange), 0x0033FFu);
  EXPECT_EQ(ColourRef(t_BarColour::kAmber), 0x00CCFFu);
  EXPECT_EQ(ColourRef(t_BarColour::kGreen), 0x009900u);
  EXPECT_EQ(ColourRef(t_BarColour::kGrey), 0xCCCCCCu);
}

TEST(PresetTooltip, ResolutionCapText) {
  // A zero limit means none: (0, 0) has no cap, a height alone is enough for one, and a zero side
  // is written as an ellipsis.
  EXPECT_FALSE(HasResolutionCap(0, 0));
  EXPECT_TRUE(HasResolutionCap(0, 720));
  EXPECT_EQ(ResolutionCapText(1280, 960), L"1280 x 960");
  EXPECT_EQ(ResolutionCapText(0, 720), L"... x 720");
  EXPECT_EQ(ResolutionCapText(1920, 0), L"1920 x ...");
}

}  // namespace
}  // namespace n_pov
