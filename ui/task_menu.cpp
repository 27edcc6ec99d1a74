/*
 * Maps the queue's state to the context menu's popup, to each menu command's guard, to the range a
 * removal command takes away, and to the action of a double click. The Windows layer calls these
 * functions and acts on their results.
 */
#include "ui/task_menu.h"

#include "engine/task.h"
#include "resources/resource_ids.h"

namespace n_pov {

int ContextPopupFor(int taskCount, int index, std::uint8_t state) {
  if (taskCount <= 0) return -1;
  // An index outside the tasks, such as a click beside the rows, picks the empty-area popup.
  if (index < 0 || index >= taskCount) return 3;
  if (state == kDone) return 1;
  if (state == kError) return 2;
  return 0;
}

bool PopupRemembersTask(int popup) { return popup == 1 || popup == 2; }

bool CommandAllowed(unsigned id, const t_CommandContext& c) {
  switch (id) {
    case IDM_PLAY_SOURCE:
    case IDM_OPEN_FOLDER: return c.selectedValid;
    case IDM_PLAY_RESULT: return c.selectedValid && c.selectedState == kDone;
    // This relies on the order of the state values: every state numbered kDone or higher allows
    // the log.
    case IDM_OPEN_LOG: return c.selectedValid && c.selectedState >= kDone;
    case IDM_RESTART:
    case IDM_REMOVE:
    case IDM_REMOVE_FOLLOWING: return !c.dragging && c.selectedValid;
    case IDM_REMOVE_FINISHED:
    case IDM_REMOVE_ALL: return !c.dragging;
    default: return false;
  }
}

t_TaskRange RemovalRange(unsigned id, int selected, int cursorIndex, int taskCount) {
  switch (id) {
    // For example, selected 3 gives [3, 4).
    case IDM_REMOVE: return {selected, selected + 1};
    // With the cursor at 5 this removes [0, 5), the tasks before the running one. A negative
    // cursor removes every task.
    case IDM_REMOVE_FINISHED: return {0, cursorIndex >= 0 ? cursorIndex : taskCount};
    case IDM_REMOVE_FOLLOWING: return {selected, taskCount};
    case IDM_REMOVE_ALL: return {0, taskCount};
    default: return {0, 0};
  }
}

t_DoubleClick DoubleClickAction(bool validItem, bool emptyArea, bool ctrl, bool alt,
                                std::uint8_t state) {
  // The empty area is checked first, so browsing needs no valid item. Ctrl takes precedence over
  // Alt.
  if (emptyArea) return t_DoubleClick::kBrowse;
  if (!validItem) return t_DoubleClick::kNothing;
  if (ctrl) return t_DoubleClick::kShowInFolder;
  if (alt) return t_DoubleClick::kOpenSource;
  return state == kDone ? t_DoubleClick::kOpenResult : t_DoubleClick::kNothing;
}

}  // namespace n_pov
