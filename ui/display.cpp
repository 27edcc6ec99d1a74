/*
 * Thresholds checked from the top down: 110 gives 0, 130 gives 1.
 */
#include "ui/display.h"

namespace n_pov {

int DpiClassFor(int dpiY) {
  if (dpiY >= 192) return 3;
  if (dpiY >= 144) return 2;
  if (dpiY >= 120) return 1;
  return 0;
}

}  // namespace n_pov
