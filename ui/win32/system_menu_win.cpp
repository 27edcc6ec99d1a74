/*
 * Adds About, donation and "Stay on top" items to the dialog's system menu and handles them.
 * Extend puts them at the top, OnInitPopup sets the check mark from stayOnTop_ each time the
 * system menu opens, and OnCommand toggles that flag or opens the donation page or the About box.
 */
#include "ui/win32/system_menu_win.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "ui/about.h"
#include "ui/win32/about_win.h"
#include "ui/win32/resources_win.h"
#include "ui/win32/shell_commands_win.h"

namespace n_pov {

void t_SystemMenu::Extend(HWND dialog) {
  HMENU menu = GetSystemMenu(dialog, FALSE);
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE;
  item.fType = MFT_SEPARATOR;
  // Each item goes in at position 0, so later ones land above earlier ones: the menu ends as Stay
  // on top, Donate, About, the separator, then the system's own items.
  InsertMenuItemW(menu, 0, TRUE, &item);
  const struct {
    UINT id, text;
  } entries[] = {
      {IDM_ABOUT, IDS_ABOUT}, {IDM_DONATE, IDS_DONATE}, {IDM_STAY_ON_TOP, IDS_STAY_ON_TOP}};
  for (const auto& e : entries) {
    item = {};
    item.cbSize = sizeof item;
    // MIIM_STATE with a zeroed state inserts each item enabled and unchecked.
    item.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    item.fType = MFT_STRING;
    item.wID = e.id;
    item.dwTypeData = const_cast<wchar_t*>(UiText(e.text));
    InsertMenuItemW(menu, 0, TRUE, &item);
  }
}

bool t_SystemMenu::OnInitPopup(HWND dialog, HMENU menu) const {
  if (menu != GetSystemMenu(dialog, FALSE)) return false;
  // The check mark always follows stayOnTop_, which only OnCommand changes.
  CheckMenuItem(menu, IDM_STAY_ON_TOP, MF_BYCOMMAND | (stayOnTop_ ? MF_CHECKED : MF_UNCHECKED));
  return true;
}

bool t_SystemMenu::OnCommand(HWND dialog, HWND listView, WPARAM command) {
  switch (command) {
    case IDM_STAY_ON_TOP: {
      stayOnTop_ = !stayOnTop_;
      HWND after = stayOnTop_ ? HWND_TOPMOST : HWND_NOTOPMOST;
      // These flags keep size, position and activation; only the z-order changes.
      const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING;
      SetWindowPos(dialog, after, 0, 0, 0, 0, flags);
      // The list's tooltip window is raised or lowered along with the dialog.
      SetWindowPos(ListView_GetToolTips(listView), after, 0, 0, 0, 0, flags);
      return true;
    }
    case IDM_DONATE: OpenPage(VisitAddress(kDonatePage)); return true;
    case IDM_ABOUT: ShowAbout(dialog); return true;
    default: return false;
  }
}

}  // namespace n_pov
