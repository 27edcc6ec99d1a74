// Reordering pending tasks by dragging a row of the queue list: where the row may land.
#pragma once

#include <cstdint>

namespace n_pov {

// The pending task a dragged row may land on, or -1.
int ReorderTarget(int hitIndex, int fromIndex, std::uint8_t fromState, std::uint8_t hitState);
// LVIM_AFTER (1) when the task moves down, else 0 (mark before the target row).
unsigned InsertMarkFlags(int fromIndex, int targetIndex);

}  // namespace n_pov
