// The system menu's own items, the donation page and the About box.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "resources/resource_ids.h"
#include "ui/layout.h"
#include "ui/win32/callback_guard.h"
#include "ui/web_texts.h"

namespace n_pov {

namespace {

const UINT kQuietPlacement =
    SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;

void OpenPage(const std::wstring& address) {
  ShellExecuteW(GetDesktopWindow(), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR HandleAboutMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      RECT o, b;
      GetWindowRect(reinterpret_cast<HWND>(lParam), &o);
      GetWindowRect(box, &b);
      Box placed =
          CenterOver(Box{o.left, o.top, o.right, o.bottom}, b.right - b.left, b.bottom - b.top);
      SetWindowPos(box, nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
                   kQuietPlacement);
      SetWindowTextW(box, UiText(IDS_ABOUT));
      // Only the frame's lower edge should show, as a line under the light band.
      HWND frame = GetDlgItem(box, IDC_ABOUT_LINE);
      RECT f;
      GetWindowRect(frame, &f);
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&f), 2);
      SetWindowPos(frame, nullptr, f.left - 4, f.top - 4, f.right - f.left + 4,
                   f.bottom - f.top + 4, kQuietPlacement);
      SetDlgItemTextW(box, IDC_ABOUT_VERSION, VersionLine(BuiltEdition()).c_str());
      SetDlgItemTextW(box, IDC_ABOUT_CREDITS, kCreditsLine);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->code == NM_CLICK) {
        if (header->idFrom == IDC_ABOUT_HOME_LINK) OpenPage(VisitAddress(kHomePage));
        if (header->idFrom == IDC_ABOUT_PARTNER_LINK) OpenPage(VisitAddress(kPartnerPage));
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == 0) EndDialog(box, 0);
      return TRUE;
    case WM_CLOSE: EndDialog(box, 0); return TRUE;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    default: return FALSE;
  }
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardCallback([&] { return HandleAboutMessage(box, message, wParam, lParam); });
}

}  // namespace

void MainDialog::ExtendSystemMenu() {
  HMENU menu = GetSystemMenu(window_, FALSE);
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_FTYPE;
  item.fType = MFT_SEPARATOR;
  InsertMenuItemW(menu, 0, TRUE, &item);
  const struct {
    UINT id, text;
  } entries[] = {
      {IDM_ABOUT, IDS_ABOUT}, {IDM_DONATE, IDS_DONATE}, {IDM_STAY_ON_TOP, IDS_STAY_ON_TOP}};
  for (const auto& e : entries) {
    item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    item.fType = MFT_STRING;
    item.wID = e.id;
    item.dwTypeData = const_cast<wchar_t*>(UiText(e.text));
    InsertMenuItemW(menu, 0, TRUE, &item);
  }
}

bool MainDialog::OnSysCommand(WPARAM command) {
  switch (command) {
    case IDM_STAY_ON_TOP: {
      stayOnTop_ = !stayOnTop_;
      HWND after = stayOnTop_ ? HWND_TOPMOST : HWND_NOTOPMOST;
      const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOSENDCHANGING;
      SetWindowPos(window_, after, 0, 0, 0, 0, flags);
      SetWindowPos(ListView_GetToolTips(listView_), after, 0, 0, 0, 0, flags);
      return true;
    }
    case IDM_DONATE: OpenUrl(VisitAddress(kDonatePage)); return true;
    case IDM_ABOUT: ShowAbout(); return true;
    default: return false;
  }
}

void MainDialog::OpenUrl(const std::wstring& address) { OpenPage(address); }

void MainDialog::ShowAbout() {
  DialogBoxParamW(g_instance, MAKEINTRESOURCEW(IDD_ABOUT), window_, &AboutProc,
                  reinterpret_cast<LPARAM>(window_));
}

}  // namespace n_pov
