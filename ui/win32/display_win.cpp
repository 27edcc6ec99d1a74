/*
 * Reads the screen DPI from the screen DC and the icon sizes from the system metrics. If GetDC
 * fails, both DPI fields keep their default of 96.
 */
#include "ui/win32/display_win.h"

#include "ui/display.h"

namespace n_pov {

DisplayMetrics ReadDisplayMetrics() {
  DisplayMetrics d;
  if (HDC screen = GetDC(nullptr)) {
    d.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    d.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  d.bigIconWidth = GetSystemMetrics(SM_CXICON);
  d.bigIconHeight = GetSystemMetrics(SM_CYICON);
  d.smallIconWidth = GetSystemMetrics(SM_CXSMICON);
  d.smallIconHeight = GetSystemMetrics(SM_CYSMICON);
  // The class is derived from the vertical DPI only.
  d.dpiClass = static_cast<std::uint16_t>(DpiClassFor(d.dpiY));
  return d;
}

}  // namespace n_pov
