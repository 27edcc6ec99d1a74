#include "ui/preset_tooltip.h"

namespace n_pov {

namespace {
int Scale(int dpi, int value) {
  return static_cast<int>(static_cast<std::int64_t>(dpi) * value / 96);
}
}  // namespace

HintMetrics HintMetricsFor(int dpiX, int dpiY, int dpiClass) {
  static const int kTable[4][4] = {
      // segmentWidth, segmentStep, barWidth, iconSize
      {4, 6, 94, 12},
      {5, 7, 110, 15},
      {6, 9, 141, 18},
      {8, 12, 188, 24},
  };
  if (dpiClass < 0) dpiClass = 0;
  if (dpiClass > 3) dpiClass = 3;
  HintMetrics m;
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

HintSize HintContentSize(const HintMetrics& m, bool capped) {
  int rows = capped ? 5 : 4;
  return {m.barWidth + 4 * m.margin + m.labelWidth, rows * m.rowHeight + 2 * m.margin};
}

int HintBarsLeft(const HintMetrics& m) { return m.labelWidth + 3 * m.margin; }

int HintFirstBarTop(const HintMetrics& m) {
  int d = m.rowHeight - m.iconSize;
  return m.margin + d / 2 + d % 2;
}

BarColour SegmentColour(int segment, int value) {
  if (segment >= value) return BarColour::kGrey;
  if (segment < 3) return BarColour::kRedOrange;
  if (segment < 8) return BarColour::kAmber;
  return BarColour::kGreen;
}

std::uint32_t ColourRef(BarColour colour) {
  switch (colour) {
    case BarColour::kRedOrange: return 0x0033FF;
    case BarColour::kAmber: return 0x00CCFF;
    case BarColour::kGreen: return 0x009900;
    default: return 0xCCCCCC;
  }
}

std::wstring ResolutionCapText(std::uint32_t maxWidth, std::uint32_t maxHeight) {
  auto side = [](std::uint32_t v) { return v == 0 ? std::wstring(L"...") : std::to_wstring(v); };
  return side(maxWidth) + L" x " + side(maxHeight);
}

}  // namespace n_pov
