// The system menu's own items: About, the donation page and "Stay on top".
#pragma once

#include <windows.h>

namespace n_pov {

class t_SystemMenu {
 public:
  void Extend(HWND dialog);
  // Shows the "Stay on top" check when the system menu opens; false for any other menu.
  bool OnInitPopup(HWND dialog, HMENU menu) const;
  // Carries out one of the items; false for the system's own commands.
  bool OnCommand(HWND dialog, HWND listView, WPARAM command);

 private:
  bool stayOnTop_ = false;
};

}  // namespace n_pov
