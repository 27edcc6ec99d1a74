// The preset check boxes' tooltip: drawn rating bars instead of text.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/configuration.h"
#include "ui/preset_tooltip.h"
#include "ui/win32/display_win.h"

namespace n_pov {

class PresetTooltip {
 public:
  explicit PresetTooltip(const DisplayMetrics& display);  // brushes, labels, metrics, icons
  ~PresetTooltip();
  PresetTooltip(const PresetTooltip&) = delete;
  PresetTooltip& operator=(const PresetTooltip&) = delete;

  // The tooltip window, owned by the dialog.
  void Create(HWND dialog);
  // Shows the preset's ratings while the cursor is over its check box.
  void AddTool(HWND dialog, HWND box, const Preset& preset);

  // Handles the tooltip's own notifications; returns the message result (0 when not handled).
  LRESULT OnNotify(NMHDR* header);

 private:
  const Preset* PresetOf(NMHDR* header) const;
  void Draw(HDC dc, const Preset& preset);
  void DrawRow(HDC dc, RECT& labelRect, const wchar_t* label, int x, int y, int value);

  HBRUSH brushes_[4] = {};  // by t_BarColour
  HBITMAP yesIcon_ = nullptr;
  HBITMAP noIcon_ = nullptr;
  const wchar_t* labels_[5] = {};
  std::wstring scratch_;
  t_HintMetrics metrics_;
  HWND window_ = nullptr;
};

}  // namespace n_pov
