/*
 * Drags one pending task's row to a new place in the queue. Begin captures the mouse for the
 * dialog and keeps the cursor inside the list, Track moves the list's insert mark to the row
 * ReorderTarget picks, and End moves the task only if both ends are still pending. Track and End
 * do nothing until Begin has started a drag.
 */
#include "ui/win32/reorder_win.h"

#include "ui/reorder.h"

namespace n_pov {

void t_RowReorder::Begin(HWND dialog, int item) {
  if (!queue_.IsValidIndex(item) || queue_.TaskAt(item).state != kPending) return;
  dragging_ = true;
  fromIndex_ = item;
  // While captured, mouse messages keep reaching the dialog wherever the cursor is, so Track and
  // End still get called.
  SetCapture(dialog);
  RECT r;
  GetClientRect(list_.Window(), &r);
  // A RECT is two POINTs, so this maps both corners to screen coordinates, which ClipCursor
  // expects.
  MapWindowPoints(list_.Window(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  ClipCursor(&r);
}

void t_RowReorder::Track(HWND dialog, int x, int y) {
  if (!dragging_) return;
  POINT p = {x, y};
  MapWindowPoints(dialog, list_.Window(), &p, 1);
  int t = list_.HitTest(p);
  // 255 is passed as the state when an index falls outside the queue, e.g. when the hit test found
  // no row and returned -1.
  std::uint8_t fromState = queue_.IsValidIndex(fromIndex_) ? queue_.TaskAt(fromIndex_).state : 255;
  std::uint8_t hitState = queue_.IsValidIndex(t) ? queue_.TaskAt(t).state : 255;
  t = ReorderTarget(t, fromIndex_, fromState, hitState);
  toIndex_ = t;
  list_.ShowInsertMark(t, InsertMarkFlags(fromIndex_, t));
}

void t_RowReorder::End() {
  if (!dragging_) return;
  ClipCursor(nullptr);
  list_.HideInsertMark();
  // The timer kept running during the drag: test both tasks again.
  if (toIndex_ != -1 && queue_.IsValidIndex(fromIndex_) && queue_.IsValidIndex(toIndex_) &&
      queue_.TaskAt(fromIndex_).state == kPending && queue_.TaskAt(toIndex_).state == kPending) {
    queue_.Move(fromIndex_, toIndex_);
    list_.Repaint();
  }
  fromIndex_ = -1;
  toIndex_ = -1;
  dragging_ = false;
}

}  // namespace n_pov
