/*
 * Decides where a dragged pending row may land, and on which side of that row the insert mark is
 * drawn.
 */
#include "ui/reorder.h"

#include "engine/task.h"

namespace n_pov {

int ReorderTarget(int hitIndex, int fromIndex, std::uint8_t fromState, std::uint8_t hitState) {
  // There is no target on a miss, on the dragged row itself, or when either task is not pending.
  if (hitIndex < 0 || hitIndex == fromIndex || fromState != kPending || hitState != kPending) {
    return -1;
  }
  return hitIndex;
}

unsigned InsertMarkFlags(int fromIndex, int targetIndex) {
  return fromIndex < targetIndex ? 1u : 0u;
}

}  // namespace n_pov
