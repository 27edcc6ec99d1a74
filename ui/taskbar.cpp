/*
 * Chooses the taskbar button's progress state, and picks the thumbnail Pause images by the
 * small-icon width, capped at 32.
 */
#include "ui/taskbar.h"

#include "resources/resource_ids.h"

namespace n_pov {

int TaskbarProgressState(bool active, bool paused) {
  if (!active) return 0;
  return paused ? 8 : 2;
}

t_ThumbImages ThumbImagesFor(int smallIconWidth) {
  // For example, width 40 is capped to 32 and gives 24, 20 gives 20, and 18 gives the 16-pixel
  // strip.
  int w = smallIconWidth < 32 ? smallIconWidth : 32;
  if (w >= 24) return {24, IDB_THUMB_24};
  if (w >= 20) return {20, IDB_THUMB_20};
  return {16, IDB_THUMB_16};
}

}  // namespace n_pov
