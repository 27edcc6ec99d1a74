/*
 * Derives the preset tooltip's layout and bar colours. Row height and label width scale with the
 * DPI, while bar and icon sizes come fixed from a table row chosen by DPI class. The box size, bar
 * origin and first bar top all build on these metrics and on m.margin, which HintMetricsFor does
 * not set.
 */
#include "ui/preset_tooltip.h"

namespace n_pov {

namespace {
int Scale(int dpi, int value) {
  // The product is taken in 64 bits before dividing: dpi 144 and 18 give 27.
  return static_cast<int>(static_cast<std::int64_t>(dpi) * value / 96);
}
}  // namespace

t_HintMetrics HintMetricsFor(int dpiX, int dpiY, int dpiClass) {
  static const int kTable[4][4] = {
      // segmentWidth, segmentStep, barWidth, iconSize
      {4, 6, 94, 12},
      {5, 7, 110, 15},
      {6, 9, 141, 18},
      {8, 12, 188, 24},
  };
  // An out-of-range class is clamped, so the table lookup stays within its four rows.
  if (dpiClass < 0) dpiClass = 0;
  if (dpiClass > 3) dpiClass = 3;
  t_HintMetrics m;
  m.rowHeight = Scale(dpiY, 18);
  m.labelWidth = Scale(dpiX, 150);
  m.segmentWidth = kTable[dpiClass][0];
  m.segmentStep = kTable[dpiClass][1];
  m.barWidth = kTable[dpiClass][2];
  m.iconSize = kTable[dpiClass][3];
  return m;
}

bool HasResolutionCap(std::uint32_t maxWidth, std::uint32_t maxHeight) {
  return maxWidth + maxHeight != 0;
}

t_HintSize HintContentSize(const t_HintMetrics& m, bool capped) {
  int rows = capped ? 5 : 4;
  // A resolution cap adds a fifth row of height.
  return {m.barWidth + 4 * m.margin + m.labelWidth, rows * m.rowHeight + 2 * m.margin};
}

int HintBarsLeft(const t_HintMetrics& m) { return m.labelWidth + 3 * m.margin; }

int HintFirstBarTop(const t_HintMetrics& m) {
  // An odd gap puts the extra pixel above: row 27, icon 18, gap 9 gives margin + 5.
  int d = m.rowHeight - m.iconSize;
  return m.margin + d / 2 + d % 2;
}

t_BarColour SegmentColour(int segment, int value) {
  // Segments are 0-based against value: value 5 colours 0–2 red-orange, 3–4 amber, and the rest
  // grey.
  if (segment >= value) return t_BarColour::kGrey;
  if (segment < 3) return t_BarColour::kRedOrange;
  if (segment < 8) return t_BarColour::kAmber;
  return t_BarColour::kGreen;
}

std::uint32_t ColourRef(t_BarColour colour) {
  switch (colour) {
    case t_BarColour::kRedOrange: return 0x0033FF;
    case t_BarColour::kAmber: return 0x00CCFF;
    case t_BarColour::kGreen: return 0x009900;
    default: return 0xCCCCCC;
  }
}

std::wstring ResolutionCapText(std::uint32_t maxWidth, std::uint32_t maxHeight) {
  // A zero side means no limit on that side: 1920 and 0 give "1920 x ...".
  auto side = [](std::uint32_t v) { return v == 0 ? std::wstring(L"...") : std::to_wstring(v); };
  return side(maxWidth) + L" x " + side(maxHeight);
}

}  // namespace n_pov
