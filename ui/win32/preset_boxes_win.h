// The preset check boxes: the first comes from the dialog template, the others are made
// below it, one per preset, and the window grows to hold them.
#pragma once

#include <windows.h>

#include <vector>

#include "app/configuration.h"
#include "ui/win32/preset_tooltip_win.h"

namespace n_pov {

class t_PresetBoxes {
 public:
  explicit t_PresetBoxes(std::vector<Preset>& presets);
  t_PresetBoxes(const t_PresetBoxes&) = delete;
  t_PresetBoxes& operator=(const t_PresetBoxes&) = delete;

  // One box per preset, each with its tooltip entry.
  void Create(HWND dialog, PresetTooltip& tooltip);
  // Grows the dialog, the list and the group by the added boxes; moves the controls below.
  void MakeRoom(HWND dialog, HWND listView) const;

  // The preset of a box's control id, -1 when the id is no preset box.
  int IndexFor(UINT controlId) const;
  HWND Box(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
  // Takes over the box's state into its preset.
  void Toggle(int index, HWND box);
  // Sources are taken only while a preset is ticked.
  bool AnyChecked() const { return checkedCount_ > 0; }

 private:
  struct t_Shape {  // of the template's box, which the made ones copy
    int x, width, height;
    HFONT font;
  };
  HWND CreateBox(HWND dialog, HWND above, std::size_t index, const t_Shape& shape, int y) const;

  std::vector<Preset>& presets_;
  std::vector<HWND> boxes_;
  unsigned checkedCount_ = 0;
};

}  // namespace n_pov
