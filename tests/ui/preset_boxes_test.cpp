/*
 * Tests the vertical spacing of the preset boxes and the mapping from control ids to preset
 * indices.
 */
#include "ui/preset_boxes.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(PresetBoxes, AreSpacedSevenFifthsOfTheirHeight) {
  // PresetStep is seven fifths of a height, truncated: 16 * 7 = 112 and 112 / 5 = 22, while 13
  // gives 91 / 5 = 18.
  EXPECT_EQ(PresetStep(16), 22);  // 112 / 5 truncates
  EXPECT_EQ(PresetStep(13), 18);
  EXPECT_EQ(PresetGrowth(1, 22), 0) << "one preset: nothing moves";
  // Growth is one step for each preset after the first: (7 - 1) * 22 = 132.
  EXPECT_EQ(PresetGrowth(7, 22), 132) << "the default seven presets add six steps";
}

TEST(PresetBoxes, ControlIds) {
  // For seven presets, ids 1014 through 1020 map to indices 0 through 6, and the neighbours on
  // either side give -1.
  EXPECT_EQ(PresetIndexFor(1014, 7), 0);
  EXPECT_EQ(PresetIndexFor(1020, 7), 6);
  EXPECT_EQ(PresetIndexFor(1021, 7), -1);
  EXPECT_EQ(PresetIndexFor(1013, 7), -1);
}

}  // namespace
}  // namespace n_pov
