/*
 * Tests the taskbar helpers: the progress state from whether a task is active and paused, and the
 * thumbnail bitmap set chosen for a small-icon size.
 */
#include "ui/taskbar.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(Taskbar, ProgressStateFollowsTheActiveTaskAndPause) {
  EXPECT_EQ(TaskbarProgressState(false, false), 0);
  EXPECT_EQ(TaskbarProgressState(false, true), 0);
  EXPECT_EQ(TaskbarProgressState(true, false), 2);
  EXPECT_EQ(TaskbarProgressState(true, true), 8);
}

TEST(Taskbar, ThumbnailImagesFollowTheSmallIconSize) {
  // Sizes fall to the largest set not above them. So 19 still uses the 16 images, and anything
  // from 24 up, even 64, uses the 24 set.
  EXPECT_EQ(ThumbImagesFor(16).bitmapId, IDB_THUMB_16);
  EXPECT_EQ(ThumbImagesFor(19).size, 16);
  EXPECT_EQ(ThumbImagesFor(20).bitmapId, IDB_THUMB_20);
  EXPECT_EQ(ThumbImagesFor(24).size, 24);
  EXPECT_EQ(ThumbImagesFor(64).bitmapId, IDB_THUMB_24);
}

}  // namespace
}  // namespace n_pov
