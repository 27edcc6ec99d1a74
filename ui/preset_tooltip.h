// Geometry and colours of the preset check boxes' tooltip (drawn rating bars), per screen DPI.
#pragma once

#include <cstdint>
#include <string>

namespace n_pov {

struct t_HintMetrics {
  int margin = 4;
  int rowHeight = 0;
  int labelWidth = 0;
  int segmentWidth = 0;
  int segmentStep = 0;
  int barWidth = 0;  // 16 segments: 15 steps plus one segment
  int iconSize = 0;  // also the bar height
};
t_HintMetrics HintMetricsFor(int dpiX, int dpiY, int dpiClass);

bool HasResolutionCap(std::uint32_t maxWidth, std::uint32_t maxHeight);

struct t_HintSize {
  int width = 0, height = 0;
};
// The content rectangle before the tooltip adds its border: four rows, five with the cap.
t_HintSize HintContentSize(const t_HintMetrics& m, bool capped);

int HintBarsLeft(const t_HintMetrics& m);
// Top of the first bar: centred in its row, half a pixel lower when the slack is odd.
int HintFirstBarTop(const t_HintMetrics& m);

enum class t_BarColour { kRedOrange, kAmber, kGreen, kGrey };
// Segments fill like a level meter: 3 red-orange, 5 amber, 8 green, grey past the value.
t_BarColour SegmentColour(int segment, int value);
std::uint32_t ColourRef(t_BarColour colour);  // COLORREF, 0x00BBGGRR

// "1280 x 960"; a zero side shows as "...".
std::wstring ResolutionCapText(std::uint32_t maxWidth, std::uint32_t maxHeight);

}  // namespace n_pov
