// The program's own resources: its module and the interface language's string table.
#pragma once

#include <windows.h>

#include <string>

#include "engine/display_texts.h"

namespace n_pov {

// The module the dialogs, menus, bitmaps, sound and string table are loaded from.
HINSTANCE ProgramInstance();

// The interface language's texts of the string table (read in place, so they live as long
// as the program); an empty text when the id is missing.
const wchar_t* UiText(UINT id);
std::wstring UiString(UINT id);  // the same without the stored terminating NUL
// The engine's stage and state names in the interface language.
const t_DisplayTexts& UiDisplayTexts();

}  // namespace n_pov
