// Screen facts the window parts size themselves by.
#pragma once

namespace n_pov {

// 0..3 from the vertical DPI: 96, 120, 144, 192 and up.
int DpiClassFor(int dpiY);

}  // namespace n_pov
