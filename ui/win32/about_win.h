// The About box.
#pragma once

#include <windows.h>

namespace n_pov {

void ShowAbout(HWND owner);

}  // namespace n_pov
