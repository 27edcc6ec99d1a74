// The task context menu: one popup per task state, opened by the mouse or the menu key.
#pragma once

#include <windows.h>

#include "engine/task_queue.h"

namespace n_pov {

class t_TaskMenu {
 public:
  explicit t_TaskMenu(const TaskQueue& queue) : queue_(queue) {}
  t_TaskMenu(const t_TaskMenu&) = delete;
  t_TaskMenu& operator=(const t_TaskMenu&) = delete;

  // The popup for the task at `index` (or the empty area) at a screen point; returns once
  // the menu has closed (its command arrives as WM_COMMAND).
  void Show(HWND dialog, int index, POINT at);
  // "Open log" is enabled only when the task the menu is open for asked for a log.
  void OnInitPopup(HMENU menu) const;

 private:
  const TaskQueue& queue_;
  int taskIndex_ = -1;  // while a done or failed task's popup is open
};

}  // namespace n_pov
