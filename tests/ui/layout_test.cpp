/*
 * Tests two window-placement helpers on t_Box rectangles given as left, top, right and bottom.
 * CenterOnPointInside centres a width and height on a point and then shifts the box back into a
 * work area. CenterOver centres a size over an owner box and applies no such shift.
 */
#include "ui/layout.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(Layout, WindowCentredOnCursorStaysInsideTheWorkArea) {
  const t_Box work{0, 0, 1024, 740};
  // Worked case: the point (1000, 700) with 200 by 100 centres to 900..1100 by 650..750. That
  // overhangs the work area by 76 on the right and 10 at the bottom, so the box moves to 824..1024
  // and 640..740.
  struct t_Case {
    int x, y, w, h;
    t_Box expected;
  } cases[] = {
      {500, 400, 200, 100, {400, 350, 600, 450}},    // fits: centred
      {1000, 700, 200, 100, {824, 640, 1024, 740}},  // pushed left and up
      {5, 5, 200, 100, {0, 0, 200, 100}},            // pushed right and down
      {500, 400, 1500, 900, {0, 0, 1500, 900}},      // larger: top-left inside
      {501, 401, 201, 101, {401, 351, 602, 452}},    // halves truncate
  };
  for (const t_Case& c : cases) {
    t_Box b = CenterOnPointInside(c.x, c.y, c.w, c.h, work);
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.right, c.expected.right);
    EXPECT_EQ(b.bottom, c.expected.bottom);
  }
  // The work area starts at x 1280, and the box centred on 2000 spans 1850..2150, which already
  // fits. Centred on y 100, a height of 200 spans 0..200, so its top stays at 0.
  t_Box offset = CenterOnPointInside(2000, 100, 300, 200, t_Box{1280, 0, 2560, 1000});
  EXPECT_EQ(offset.left, 1850) << "a second monitor's work area is respected";
  EXPECT_EQ(offset.top, 0);
}

TEST(Layout, AboutBoxIsCentredOverItsOwnerEvenOffScreen) {
  // The owner is 600 by 400 from (-100, -50), so the 400 by 200 box lands at -100 + 100 = 0 and
  // -50 + 100 = 50. A negative owner position is kept as it is.
  t_Box b = CenterOver(t_Box{-100, -50, 500, 350}, 400, 200);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 50);
  b = CenterOver(t_Box{0, 0, 101, 101}, 200, 200);
  EXPECT_EQ(b.left, -49);  // (101 - 200) / 2 truncates toward zero
}

}  // namespace
}  // namespace n_pov
