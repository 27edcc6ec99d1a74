/*
 * Reads the program's string table in place. UiText returns a pointer into the loaded resource,
 * UiString copies that text without its trailing NULs, and UiDisplayTexts gathers the stage and
 * state names once.
 */
#include "ui/win32/resources_win.h"

#include "resources/resource_ids.h"

namespace n_pov {

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

const wchar_t* UiText(UINT id) {
  const wchar_t* text = nullptr;
  // A buffer size of 0 makes LoadStringW store a read-only pointer to the resource text in text
  // and return its length, copying nothing.
  int length = LoadStringW(ProgramInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  // Every table entry stores its own NUL, so the in-place text is terminated.
  return length > 0 && text != nullptr ? text : L"";
}

std::wstring UiString(UINT id) {
  const wchar_t* text = nullptr;
  int length = LoadStringW(ProgramInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return std::wstring();
  std::wstring s(text, static_cast<std::size_t>(length));
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

const t_DisplayTexts& UiDisplayTexts() {
  // Built on the first call only; every later call returns the same object.
  static const t_DisplayTexts texts = {
      UiText(IDS_STAGE_PREPARING),
      UiText(IDS_STAGE_VIDEO),
      UiText(IDS_STAGE_PASS),
      UiText(IDS_STAGE_MUX),
      UiText(IDS_STAGE_AUDIO),
      {UiText(IDS_STATE_FIRST), UiText(IDS_STATE_FIRST + 1), UiText(IDS_STATE_FIRST + 2),
       UiText(IDS_STATE_FIRST + 3), UiText(IDS_STATE_FIRST + 4)}};
  return texts;
}

}  // namespace n_pov
