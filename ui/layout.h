// Window geometry decisions: preset check box spacing, list columns, placement on screen.
#pragma once

#include <cstddef>

namespace n_pov {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Distance between preset check boxes: 7/5 of a box's height.
int PresetStep(int boxHeight);
// How far the dialog, the list and the "Presets" group grow (and the controls below move).
int PresetGrowth(std::size_t boxCount, int step);

struct ColumnWidths {
  int file = 0, status = 0, number = 0;
};
// Status 32 %, "#" 9 %, the file name what is left beside a vertical scroll bar.
ColumnWidths QueueColumnWidths(int clientWidth, int scrollBarWidth);

// A window of `width` x `height` centred on (x, y), then pushed inside `work`; when it is
// larger than the work area its top-left corner stays inside.
Box CenterOnPointInside(int x, int y, int width, int height, const Box& work);

// A window of `width` x `height` centred over `owner` (may leave the screen).
Box CenterOver(const Box& owner, int width, int height);

// 0..3 from the vertical DPI: 96, 120, 144, 192 and up.
int DpiClassFor(int dpiY);

struct ThumbImages {
  int size;      // pixels of one square image
  int bitmapId;  // strip of two images
};
ThumbImages ThumbImagesFor(int smallIconWidth);

}  // namespace n_pov
