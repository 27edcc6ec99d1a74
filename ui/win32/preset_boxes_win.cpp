/*
 * Builds the preset check boxes from the shared presets vector. The template's box is used for the
 * first preset, and each further box copies its shape one step lower. Each box's user data holds
 * its preset's address, which the tooltip reads. MakeRoom counts boxes_, so it must follow Create.
 * checkedCount_ starts from the stored flags and follows Toggle.
 */
#include "ui/win32/preset_boxes_win.h"

#include "resources/resource_ids.h"
#include "ui/preset_boxes.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

t_PresetBoxes::t_PresetBoxes(std::vector<Preset>& presets) : presets_(presets) {
  for (const Preset& p : presets_) checkedCount_ += p.on ? 1 : 0;
}

void t_PresetBoxes::Create(HWND dialog, PresetTooltip& tooltip) {
  HWND first = GetDlgItem(dialog, IDC_FIRST_PRESET);
  boxes_.push_back(first);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(first, WM_GETFONT, 0, 0));
  RECT r;
  GetWindowRect(first, &r);
  // The box rectangle is mapped from screen into dialog client coordinates, so the copies are
  // placed in the dialog's own frame.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  const t_Shape shape = {r.left, r.right - r.left, r.bottom - r.top, font};
  int y = r.top;
  const int step = PresetStep(shape.height);

  for (std::size_t i = 0; i < presets_.size(); ++i) {
    HWND box = boxes_.back();
    // PresetOf in the tooltip reads this pointer; it points into presets_ and so holds only while
    // that vector is not reallocated.
    SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&presets_[i]));
    SetWindowTextW(box, presets_[i].name.c_str());
    SendMessageW(box, BM_SETCHECK, presets_[i].on ? BST_CHECKED : BST_UNCHECKED, 0);
    tooltip.AddTool(dialog, box, presets_[i]);
    // A box is made only for a following preset, so n presets give n boxes; with no presets the
    // template box stays and is left unlabelled.
    if (i + 1 == presets_.size()) break;
    y += step;
    boxes_.push_back(CreateBox(dialog, box, i + 1, shape, y));
  }
}

HWND t_PresetBoxes::CreateBox(HWND dialog, HWND above, std::size_t index, const t_Shape& shape,
                              int y) const {
  HWND box = CreateWindowExW(
      0, L"Button", presets_[index].name.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, shape.x, y, shape.width, shape.height,
      dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_FIRST_PRESET + index)),
      ProgramInstance(), nullptr);
  // Keep the tab order: each new box follows the one above it.
  SetWindowPos(box, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // FALSE sets the font without an immediate redraw.
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(shape.font), FALSE);
  return box;
}

void t_PresetBoxes::MakeRoom(HWND dialog, HWND listView) const {
  RECT r;
  GetWindowRect(boxes_.front(), &r);
  const int dy = PresetGrowth(boxes_.size(), PresetStep(r.bottom - r.top));
  // With dy of 0, nothing grows or moves.
  if (dy == 0) return;
  const UINT growFlags =
      SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  for (HWND w : {dialog, listView, GetDlgItem(dialog, IDC_PRESETS_GROUP)}) {
    GetWindowRect(w, &r);
    // Only the height grows; the top-left corner stays where it is.
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dy, growFlags);
  }
  const UINT moveFlags =
      SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  // The ids from IDC_AFTER_GROUP through IDC_ABOUT must be contiguous and must all sit below the
  // presets, since each one is shifted down by dy.
  for (int id = IDC_AFTER_GROUP; id <= IDC_ABOUT; ++id) {
    HWND control = GetDlgItem(dialog, id);
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(control, nullptr, r.left, r.top + dy, 0, 0, moveFlags);
  }
}

int t_PresetBoxes::IndexFor(UINT controlId) const {
  return PresetIndexFor(controlId, static_cast<int>(boxes_.size()));
}

void t_PresetBoxes::Toggle(int index, HWND box) {
  const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) != 0;
  presets_[static_cast<std::size_t>(index)].on = checked;
  if (checked) {
    ++checkedCount_;
  } else if (checkedCount_ > 0) {
    --checkedCount_;
  }
}

}  // namespace n_pov
