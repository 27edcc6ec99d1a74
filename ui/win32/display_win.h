// Screen facts read once at start-up; the window parts size themselves by them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace n_pov {

struct DisplayMetrics {
  int dpiX = 96, dpiY = 96;
  int bigIconWidth = 32, bigIconHeight = 32;
  int smallIconWidth = 16, smallIconHeight = 16;
  std::uint16_t dpiClass = 0;
};
DisplayMetrics ReadDisplayMetrics();

}  // namespace n_pov
