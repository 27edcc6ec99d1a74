// Placing windows on screen: beside the cursor inside the work area, or over their owner.
#pragma once

namespace n_pov {

struct t_Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A window of `width` x `height` centred on (x, y), then pushed inside `work`; when it is
// larger than the work area its top-left corner stays inside.
t_Box CenterOnPointInside(int x, int y, int width, int height, const t_Box& work);

// A window of `width` x `height` centred over `owner` (may leave the screen).
t_Box CenterOver(const t_Box& owner, int width, int height);

}  // namespace n_pov
