/*
 * Paints the preset tooltip's content. The constructor makes the brushes, labels, DPI-dependent
 * metrics and icons. Create makes the tooltip window. AddTool registers each check box with a
 * one-space text, so the tooltip has something to show. On TTN_SHOW the window is sized to the
 * content, and during custom draw the default text is skipped while Draw paints three rating bars,
 * a streaming icon and, for a capped preset, a resolution row.
 */
#include "ui/win32/preset_tooltip_win.h"

#include "resources/resource_ids.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

namespace {
// Each label sits on one vertically centred line and is cut with an ellipsis when too long.
const UINT kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS;
}

PresetTooltip::PresetTooltip(const DisplayMetrics& d) {
  // One brush per bar colour, indexed by the colour's value from 0 to 3.
  for (int c = 0; c < 4; ++c)
    brushes_[c] = CreateSolidBrush(ColourRef(static_cast<t_BarColour>(c)));
  for (int i = 0; i < 5; ++i) labels_[i] = UiText(IDS_HINT_QUALITY + i);
  metrics_ = HintMetricsFor(d.dpiX, d.dpiY, d.dpiClass);
  // 32-bit images with their alpha channel: a DIB section keeps it for AlphaBlend.
  yesIcon_ = static_cast<HBITMAP>(LoadImageW(ProgramInstance(),
                                             MAKEINTRESOURCEW(IDB_YES_FIRST + d.dpiClass),
                                             IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  noIcon_ = static_cast<HBITMAP>(LoadImageW(ProgramInstance(),
                                            MAKEINTRESOURCEW(IDB_NO_FIRST + d.dpiClass),
                                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

PresetTooltip::~PresetTooltip() {
  for (HBRUSH b : brushes_) DeleteObject(b);
  if (yesIcon_) DeleteObject(yesIcon_);
  if (noIcon_) DeleteObject(noIcon_);
}

void PresetTooltip::Create(HWND dialog) {
  // TTS_NOPREFIX keeps ampersands in the text instead of turning them into mnemonics.
  window_ =
      CreateWindowExW(WS_EX_TRANSPARENT, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | WS_DISABLED | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, ProgramInstance(), nullptr);
}

void PresetTooltip::AddTool(HWND dialog, HWND box, const Preset& preset) {
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // TTF_IDISHWND makes uId the box's handle; TTF_SUBCLASS lets the tooltip watch the box's mouse
  // messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.lpszText = const_cast<wchar_t*>(L" ");
  tool.uId = reinterpret_cast<UINT_PTR>(box);
  tool.lParam = reinterpret_cast<LPARAM>(&preset);
  SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

const Preset* PresetTooltip::PresetOf(NMHDR* header) const {
  // Because of TTF_IDISHWND, idFrom is the box's handle; its user data is the preset address set
  // when the boxes were made.
  return reinterpret_cast<const Preset*>(
      GetWindowLongPtrW(reinterpret_cast<HWND>(header->idFrom), GWLP_USERDATA));
}

LRESULT PresetTooltip::OnNotify(NMHDR* header) {
  if (header->hwndFrom != window_ || window_ == nullptr) return 0;
  if (header->code == TTN_SHOW) {
    const Preset* preset = PresetOf(header);
    if (preset == nullptr) return 0;
    // The height depends on whether the extra resolution row will be drawn.
    t_HintSize size =
        HintContentSize(metrics_, HasResolutionCap(preset->maxWidth, preset->maxHeight));
    RECT r = {0, 0, size.width, size.height};
    // TRUE turns the content rectangle into the larger window rectangle the tooltip needs.
    SendMessageW(window_, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  if (header->code == NM_CUSTOMDRAW) {
    auto* draw = reinterpret_cast<NMTTCUSTOMDRAW*>(header);
    // Asking for post-paint and then skipping the default leaves the tooltip's own text undrawn,
    // with the preset painted in its place.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYPOSTPAINT;
    if (draw->nmcd.dwDrawStage == CDDS_POSTPAINT) {
      const Preset* preset = PresetOf(header);
      if (preset != nullptr) Draw(draw->nmcd.hdc, *preset);
    }
    return CDRF_SKIPDEFAULT;
  }
  return 0;
}

void PresetTooltip::Draw(HDC dc, const Preset& preset) {
  const t_HintMetrics& m = metrics_;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  // The memory DC only carries the icons for blending; the first selection saves its original
  // bitmap for the restore at the end.
  HGDIOBJ previous = SelectObject(memory, yesIcon_);
  int previousMode = SetBkMode(dc, TRANSPARENT);

  // Each DrawRow moves labelRect down one row, so after three rows it sits on the streaming row.
  RECT labelRect = {2 * m.margin, m.margin, m.labelWidth + 2 * m.margin, m.rowHeight + m.margin};
  int x = HintBarsLeft(m);
  int y = HintFirstBarTop(m);
  DrawRow(dc, labelRect, labels_[0], x, y, preset.quality);
  y += m.rowHeight;
  DrawRow(dc, labelRect, labels_[1], x, y, preset.compression);
  y += m.rowHeight;
  DrawRow(dc, labelRect, labels_[2], x, y, preset.speed);
  y += m.rowHeight;

  DrawTextW(dc, labels_[3], -1, &labelRect, kTextFlags);
  SelectObject(memory, preset.streaming ? yesIcon_ : noIcon_);
  // Constant alpha 255 with AC_SRC_ALPHA uses each pixel's own alpha, which the DIB sections keep.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, m.iconSize, m.iconSize, memory, 0, 0, m.iconSize, m.iconSize, blend);

  if (HasResolutionCap(preset.maxWidth, preset.maxHeight)) {
    // The streaming row did not move labelRect, so one offset brings it to the cap row.
    OffsetRect(&labelRect, 0, m.rowHeight);
    DrawTextW(dc, labels_[4], -1, &labelRect, kTextFlags);
    RECT valueRect = {x, labelRect.top, x + m.barWidth, labelRect.bottom};
    scratch_ = ResolutionCapText(preset.maxWidth, preset.maxHeight);
    DrawTextW(dc, scratch_.c_str(), -1, &valueRect, kTextFlags);
  }

  // The DC's background mode and the memory DC's bitmap are restored before the memory DC is
  // deleted.
  SetBkMode(dc, previousMode);
  SelectObject(memory, previous);
  DeleteDC(memory);
}

void PresetTooltip::DrawRow(HDC dc, RECT& labelRect, const wchar_t* label, int x, int y,
                            int value) {
  const t_HintMetrics& m = metrics_;
  DrawTextW(dc, label, -1, &labelRect, kTextFlags);
  labelRect.top += m.rowHeight;
  labelRect.bottom += m.rowHeight;
  // Sixteen segments are coloured by SegmentColour from their position and the rating; segment 3,
  // for example, starts at x + 3 × segmentStep.
  for (int p = 0; p < 16; ++p) {
    RECT segment = {x + p * m.segmentStep, y, x + p * m.segmentStep + m.segmentWidth,
                    y + m.iconSize};
    FillRect(dc, &segment, brushes_[static_cast<int>(SegmentColour(p, value))]);
  }
}

}  // namespace n_pov
