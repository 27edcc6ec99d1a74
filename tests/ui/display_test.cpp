/*
 * Checks that DpiClassFor maps a DPI to class 0 below 120, 1 at 120, 2 from 144 through 191 and 3
 * at 192.
 */
#include "ui/display.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(Display, DpiClasses) {
  EXPECT_EQ(DpiClassFor(96), 0);
  EXPECT_EQ(DpiClassFor(119), 0);
  EXPECT_EQ(DpiClassFor(120), 1);
  EXPECT_EQ(DpiClassFor(144), 2);
  EXPECT_EQ(DpiClassFor(191), 2);
  EXPECT_EQ(DpiClassFor(192), 3);
}

}  // namespace
}  // namespace n_pov
