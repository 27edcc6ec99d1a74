#include "ui/layout.h"

#include "resources/resource_ids.h"

namespace n_pov {

int PresetStep(int boxHeight) { return boxHeight * 7 / 5; }

int PresetGrowth(std::size_t boxCount, int step) {
  return boxCount == 0 ? 0 : static_cast<int>(boxCount - 1) * step;
}

ColumnWidths QueueColumnWidths(int clientWidth, int scrollBarWidth) {
  ColumnWidths w;
  w.status = 32 * clientWidth / 100;
  w.number = 9 * clientWidth / 100;
  w.file = clientWidth - w.number - w.status - scrollBarWidth;
  return w;
}

Box CenterOnPointInside(int x, int y, int width, int height, const Box& work) {
  Box b;
  b.left = x - width / 2;
  b.top = y - height / 2;
  if (b.left + width > work.right) b.left -= b.left + width - work.right;
  if (b.top + height > work.bottom) b.top -= b.top + height - work.bottom;
  if (b.left < work.left) b.left = work.left;
  if (b.top < work.top) b.top = work.top;
  b.right = b.left + width;
  b.bottom = b.top + height;
  return b;
}

Box CenterOver(const Box& owner, int width, int height) {
  Box b;
  b.left = owner.left + (owner.Width() - width) / 2;
  b.top = owner.top + (owner.Height() - height) / 2;
  b.right = b.left + width;
  b.bottom = b.top + height;
  return b;
}

int DpiClassFor(int dpiY) {
  if (dpiY >= 192) return 3;
  if (dpiY >= 144) return 2;
  if (dpiY >= 120) return 1;
  return 0;
}

ThumbImages ThumbImagesFor(int smallIconWidth) {
  int w = smallIconWidth < 32 ? smallIconWidth : 32;
  if (w >= 24) return {24, IDB_THUMB_24};
  if (w >= 20) return {20, IDB_THUMB_20};
  return {16, IDB_THUMB_16};
}

}  // namespace n_pov
