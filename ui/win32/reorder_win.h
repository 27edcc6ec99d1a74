// Reordering pending tasks by dragging a row of the queue list: the dialog captures the
// mouse while the row is dragged, the list shows where it would land.
#pragma once

#include <windows.h>

#include "engine/task_queue.h"
#include "ui/win32/queue_list_win.h"

namespace n_pov {

class t_RowReorder {
 public:
  t_RowReorder(TaskQueue& queue, t_QueueList& list) : queue_(queue), list_(list) {}
  t_RowReorder(const t_RowReorder&) = delete;
  t_RowReorder& operator=(const t_RowReorder&) = delete;

  bool Dragging() const { return dragging_; }
  // Only a pending task's row can be dragged.
  void Begin(HWND dialog, int item);
  // (x, y) in the dialog's client area.
  void Track(HWND dialog, int x, int y);
  void End();

 private:
  TaskQueue& queue_;
  t_QueueList& list_;
  int fromIndex_ = -1;
  int toIndex_ = -1;
  bool dragging_ = false;
};

}  // namespace n_pov
