/*
 * Computes window boxes from a size and an anchor point or an owner box.
 */
#include "ui/layout.h"

namespace n_pov {

t_Box CenterOnPointInside(int x, int y, int width, int height, const t_Box& work) {
  t_Box b;
  b.left = x - width / 2;
  b.top = y - height / 2;
  // For example, x 950, width 200, right edge 1000: left 850 overshoots by 50, so it becomes 800.
  if (b.left + width > work.right) b.left -= b.left + width - work.right;
  if (b.top + height > work.bottom) b.top -= b.top + height - work.bottom;
  // Applied after the right and bottom pushes, so an oversized window loses its far edge, not its
  // corner.
  if (b.left < work.left) b.left = work.left;
  if (b.top < work.top) b.top = work.top;
  b.right = b.left + width;
  b.bottom = b.top + height;
  return b;
}

t_Box CenterOver(const t_Box& owner, int width, int height) {
  t_Box b;
  b.left = owner.left + (owner.Width() - width) / 2;
  b.top = owner.top + (owner.Height() - height) / 2;
  b.right = b.left + width;
  b.bottom = b.top + height;
  return b;
}

}  // namespace n_pov
