#include "ui/layout.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(Layout, PresetBoxesAreSpacedSevenFifthsOfTheirHeight) {
  EXPECT_EQ(PresetStep(16), 22);  // 112 / 5 truncates
  EXPECT_EQ(PresetStep(13), 18);
  EXPECT_EQ(PresetGrowth(1, 22), 0) << "one preset: nothing moves";
  EXPECT_EQ(PresetGrowth(7, 22), 132) << "the default seven presets add six steps";
}

TEST(Layout, ColumnsShareTheListWidth) {
  ColumnWidths w = QueueColumnWidths(544, 17);
  EXPECT_EQ(w.status, 174);  // 32 % of 544, truncated
  EXPECT_EQ(w.number, 48);   // 9 %
  EXPECT_EQ(w.file, 544 - 174 - 48 - 17);
  EXPECT_EQ(w.file + w.status + w.number + 17, 544);
}

TEST(Layout, WindowCentredOnCursorStaysInsideTheWorkArea) {
  const Box work{0, 0, 1024, 740};
  struct Case {
    int x, y, w, h;
    Box expected;
  } cases[] = {
      {500, 400, 200, 100, {400, 350, 600, 450}},    // fits: centred
      {1000, 700, 200, 100, {824, 640, 1024, 740}},  // pushed left and up
      {5, 5, 200, 100, {0, 0, 200, 100}},            // pushed right and down
      {500, 400, 1500, 900, {0, 0, 1500, 900}},      // larger: top-left inside
      {501, 401, 201, 101, {401, 351, 602, 452}},    // halves truncate
  };
  for (const Case& c : cases) {
    Box b = CenterOnPointInside(c.x, c.y, c.w, c.h, work);
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.right, c.expected.right);
    EXPECT_EQ(b.bottom, c.expected.bottom);
  }
  Box offset = CenterOnPointInside(2000, 100, 300, 200, Box{1280, 0, 2560, 1000});
  EXPECT_EQ(offset.left, 1850) << "a second monitor's work area is respected";
  EXPECT_EQ(offset.top, 0);
}

TEST(Layout, AboutBoxIsCentredOverItsOwnerEvenOffScreen) {
  Box b = CenterOver(Box{-100, -50, 500, 350}, 400, 200);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 50);
  b = CenterOver(Box{0, 0, 101, 101}, 200, 200);
  EXPECT_EQ(b.left, -49);  // (101 - 200) / 2 truncates toward zero
}

TEST(Layout, DpiClassesAndThumbnailImages) {
  EXPECT_EQ(DpiClassFor(96), 0);
  EXPECT_EQ(DpiClassFor(119), 0);
  EXPECT_EQ(DpiClassFor(120), 1);
  EXPECT_EQ(DpiClassFor(144), 2);
  EXPECT_EQ(DpiClassFor(191), 2);
  EXPECT_EQ(DpiClassFor(192), 3);
  EXPECT_EQ(ThumbImagesFor(16).bitmapId, IDB_THUMB_16);
  EXPECT_EQ(ThumbImagesFor(19).size, 16);
  EXPECT_EQ(ThumbImagesFor(20).bitmapId, IDB_THUMB_20);
  EXPECT_EQ(ThumbImagesFor(24).size, 24);
  EXPECT_EQ(ThumbImagesFor(64).bitmapId, IDB_THUMB_24);
}

}  // namespace
}  // namespace n_pov
