/*
 * Shows the modal About box. DialogBoxParamW passes the owner window to WM_INITDIALOG, which
 * centres the box over it, sets the caption, version and credits, and stretches the separator
 * frame. A click on either link control opens its page. A button command or closing the box ends
 * the dialog. Static controls are drawn transparently on the window colour, and every message runs
 * inside GuardCallback.
 */
#include "ui/win32/about_win.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "ui/about.h"
#include "ui/layout.h"
#include "ui/win32/callback_guard.h"
#include "ui/win32/resources_win.h"
#include "ui/win32/shell_commands_win.h"

namespace n_pov {

namespace {

// These flags only move and size the window: no z-order change, no activation, no redraw, and no
// copying of old client bits.
const UINT kQuietPlacement =
    SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;

void InitAboutBox(HWND box, HWND owner) {
  RECT o, b;
  GetWindowRect(owner, &o);
  GetWindowRect(box, &b);
  t_Box placed =
      CenterOver(t_Box{o.left, o.top, o.right, o.bottom}, b.right - b.left, b.bottom - b.top);
  SetWindowPos(box, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               kQuietPlacement);
  SetWindowTextW(box, UiText(IDS_ABOUT));
  // Only the frame's lower edge should show, as a line under the light band.
  HWND frame = GetDlgItem(box, IDC_ABOUT_LINE);
  RECT f;
  GetWindowRect(frame, &f);
  // A RECT is two POINTs, so this maps both corners from screen coordinates to the box's client
  // coordinates.
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&f), 2);
  // Left and top move 4 pixels outward while width and height grow by 4, so the right and bottom
  // edges stay where they were.
  SetWindowPos(frame, nullptr, f.left - 4, f.top - 4, f.right - f.left + 4, f.bottom - f.top + 4,
               kQuietPlacement);
  SetDlgItemTextW(box, IDC_ABOUT_VERSION, VersionLine(BuiltEdition()).c_str());
  SetDlgItemTextW(box, IDC_ABOUT_CREDITS, kCreditsLine);
}

INT_PTR HandleAboutMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning TRUE lets the dialog manager set the default focus.
    case WM_INITDIALOG: InitAboutBox(box, reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == NM_CLICK) {
        if (header->idFrom == IDC_ABOUT_HOME_LINK) OpenPage(VisitAddress(kHomePage));
        if (header->idFrom == IDC_ABOUT_PARTNER_LINK) OpenPage(VisitAddress(kPartnerPage));
      }
      // Every notification is reported as handled, link click or not.
      return TRUE;
    }
    case WM_COMMAND:
      // Notification code 0 is BN_CLICKED, so a click on any button closes the box with result 0.
      if (HIWORD(wParam) == 0) EndDialog(box, 0);
      return TRUE;
    case WM_CLOSE: EndDialog(box, 0); return TRUE;
    case WM_CTLCOLORSTATIC:
      // Static text is drawn with no background of its own, and the returned system brush fills
      // the control with the window colour.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    default: return FALSE;
  }
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardCallback([&] { return HandleAboutMessage(box, message, wParam, lParam); });
}

}  // namespace

void ShowAbout(HWND owner) {
  // The owner is both the parent and the init parameter read in WM_INITDIALOG. The call blocks
  // until EndDialog.
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_ABOUT), owner, &AboutProc,
                  reinterpret_cast<LPARAM>(owner));
}

}  // namespace n_pov
