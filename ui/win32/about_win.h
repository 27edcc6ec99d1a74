// The About box, and opening the project's pages in the browser.
#pragma once

#include <windows.h>

#include <string>

namespace n_pov {

void ShowAbout(HWND owner);
void OpenPage(const std::wstring& address);

}  // namespace n_pov
