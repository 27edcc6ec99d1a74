/*
 * Tests ReorderTarget and InsertMarkFlags. A drag onto another row is accepted only when the
 * dragged task and the target are both pending and are different rows. The insert mark goes on the
 * side the task moves toward.
 */
#include "ui/reorder.h"

#include <gtest/gtest.h>

#include "engine/task.h"

namespace n_pov {
namespace {

TEST(Reorder, OnlyPendingTasksMoveOntoPendingTasks) {
  // The arguments are the hovered index, the dragged index, then the dragged and hovered task
  // states.
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kPending), 3);
  EXPECT_EQ(ReorderTarget(-1, 6, kPending, kPending), -1) << "empty area";
  EXPECT_EQ(ReorderTarget(6, 6, kPending, kPending), -1) << "onto itself";
  EXPECT_EQ(ReorderTarget(3, 6, kProcessing, kPending), -1) << "the dragged task has started";
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kProcessing), -1) << "the target has started";
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kDone), -1);
  EXPECT_EQ(InsertMarkFlags(6, 3), 0u) << "moving up: mark before the target";
  EXPECT_EQ(InsertMarkFlags(1, 8), 1u) << "moving down: mark after the target";
}

}  // namespace
}  // namespace n_pov
