// The preset check boxes' tooltip: drawn rating bars instead of text.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/configuration.h"
#include "ui/hint_geometry.h"

namespace n_pov {

class PresetTooltip {
 public:
  PresetTooltip();  // brushes, labels, metrics and icons; the window comes later
  ~PresetTooltip();
  PresetTooltip(const PresetTooltip&) = delete;
  PresetTooltip& operator=(const PresetTooltip&) = delete;

  // Handles the tooltip's own notifications; returns the message result (0 when not handled).
  LRESULT OnNotify(NMHDR* header);

  HWND window = nullptr;

 private:
  const Preset* PresetOf(NMHDR* header) const;
  void Draw(HDC dc, const Preset& preset);
  void DrawRow(HDC dc, RECT& labelRect, const wchar_t* label, int x, int y, int value);

  HBRUSH brushes_[4] = {};  // by BarColour
  HBITMAP yesIcon_ = nullptr;
  HBITMAP noIcon_ = nullptr;
  const wchar_t* labels_[5] = {};
  std::wstring scratch_;
  HintMetrics metrics_;
};

}  // namespace n_pov
