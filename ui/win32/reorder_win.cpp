// Reordering pending tasks by dragging a row of the queue list.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>

#include "ui/queue_rules.h"

namespace n_pov {

void MainDialog::BeginReorder(int item) {
  if (!queue_.IsValidIndex(item) || queue_.TaskAt(item).state != kPending) return;
  dragging_ = true;
  dragFromIndex_ = item;
  SetCapture(window_);
  RECT r;
  GetClientRect(listView_, &r);
  MapWindowPoints(listView_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  ClipCursor(&r);
}

void MainDialog::TrackReorder(int x, int y) {
  if (!dragging_) return;
  POINT p = {x, y};
  MapWindowPoints(window_, listView_, &p, 1);
  LVHITTESTINFO hit = {};
  hit.pt = p;
  hit.iItem = -1;
  int t = static_cast<int>(SendMessageW(listView_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  std::uint8_t fromState =
      queue_.IsValidIndex(dragFromIndex_) ? queue_.TaskAt(dragFromIndex_).state : 255;
  std::uint8_t hitState = queue_.IsValidIndex(t) ? queue_.TaskAt(t).state : 255;
  t = ReorderTarget(t, dragFromIndex_, fromState, hitState);
  dragToIndex_ = t;
  LVINSERTMARK mark = {sizeof mark, InsertMarkFlags(dragFromIndex_, t), t, 0};
  SendMessageW(listView_, LVM_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
}

void MainDialog::EndReorder() {
  if (!dragging_) return;
  ClipCursor(nullptr);
  LVINSERTMARK mark = {sizeof mark, 0, -1, 0};
  SendMessageW(listView_, LVM_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
  // The timer kept running during the drag: test both tasks again.
  if (dragToIndex_ != -1 && queue_.IsValidIndex(dragFromIndex_) &&
      queue_.IsValidIndex(dragToIndex_) && queue_.TaskAt(dragFromIndex_).state == kPending &&
      queue_.TaskAt(dragToIndex_).state == kPending) {
    queue_.Move(dragFromIndex_, dragToIndex_);
    InvalidateRect(listView_, nullptr, TRUE);
  }
  dragFromIndex_ = -1;
  dragToIndex_ = -1;
  dragging_ = false;
}

}  // namespace n_pov
