// Placing windows on screen: beside the cursor inside the work area, or over their owner.
#pragma once

namespace n_pov {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A window of `width` x `height` centred on (x, y), then pushed inside `work`; when it is
// larger than the work area its top-left corner stays inside.
Box CenterOnPointInside(int x, int y, int width, int height, const Box& work);

// A window of `width` x `height` centred over `owner` (may leave the screen).
Box CenterOver(const Box& owner, int width, int height);

}  // namespace n_pov
