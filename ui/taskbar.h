// The taskbar button: its progress state and the images of its thumbnail Pause button.
#pragma once

namespace n_pov {

// TBPF_NOPROGRESS 0, TBPF_NORMAL 2, TBPF_PAUSED 8.
int TaskbarProgressState(bool active, bool paused);

struct t_ThumbImages {
  int size;      // pixels of one square image
  int bitmapId;  // strip of two images
};
t_ThumbImages ThumbImagesFor(int smallIconWidth);

}  // namespace n_pov
