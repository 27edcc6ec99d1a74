/*
 * Shows the context menu for a row, or for the list with no row, picking the popup with
 * ContextPopupFor from the task count, the row and its state. While the popup is open taskIndex_
 * names the task so OnInitPopup can grey out the log item; outside Show it is -1.
 */
#include "ui/win32/task_menu_win.h"

#include "resources/resource_ids.h"
#include "ui/task_menu.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

void t_TaskMenu::Show(HWND dialog, int index, POINT at) {
  // With no valid row the state passed on is 0.
  int state = queue_.IsValidIndex(index) ? queue_.TaskAt(index).state : 0;
  int popup = ContextPopupFor(queue_.TaskCount(), index, static_cast<std::uint8_t>(state));
  if (popup < 0) return;
  if (PopupRemembersTask(popup)) taskIndex_ = index;
  if (HMENU menu = LoadMenuW(ProgramInstance(), MAKEINTRESOURCEW(IDM_TASK_MENU))) {
    // The call returns once the menu closes; without TPM_RETURNCMD the chosen command reaches the
    // dialog as WM_COMMAND.
    TrackPopupMenuEx(GetSubMenu(menu, popup), 0, at.x, at.y, dialog, nullptr);
    // Destroying the loaded menu also destroys its submenus.
    DestroyMenu(menu);
  }
  // Cleared so a later popup of another kind does not see an old task.
  taskIndex_ = -1;
}

void t_TaskMenu::OnInitPopup(HMENU menu) const {
  if (taskIndex_ != -1 && queue_.IsValidIndex(taskIndex_)) {
    // The log item is enabled only when the task has logRequested set.
    bool logged = queue_.TaskAt(taskIndex_).logRequested != 0;
    EnableMenuItem(menu, IDM_OPEN_LOG,
                   MF_BYCOMMAND | (logged ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
  }
}

}  // namespace n_pov
