// The task context menu: which popup a task shows, which commands apply, what a double
// click does.
#pragma once

#include <cstdint>

namespace n_pov {

// Popup of menu 104 for the task at `index` (or the empty area): 0 running or waiting,
// 1 done, 2 failed, 3 empty area; -1 when the queue is empty and no menu is shown.
int ContextPopupFor(int taskCount, int index, std::uint8_t state);
// The done and failed popups remember their task while open ("Open log" is enabled per task).
bool PopupRemembersTask(int popup);

struct t_CommandContext {
  bool dragging = false;
  bool selectedValid = false;
  std::uint8_t selectedState = 0;
};
// The guard of a context-menu command (40001..40009): false means the command does nothing.
bool CommandAllowed(unsigned id, const t_CommandContext& context);

struct t_TaskRange {
  int first = 0, last = 0;  // half-open
};
// The tasks a "Remove ..." command (40006..40009) takes away.
t_TaskRange RemovalRange(unsigned id, int selected, int cursorIndex, int taskCount);

enum class t_DoubleClick { kNothing, kShowInFolder, kOpenSource, kOpenResult, kBrowse };
t_DoubleClick DoubleClickAction(bool validItem, bool emptyArea, bool ctrl, bool alt,
                                std::uint8_t state);

}  // namespace n_pov
