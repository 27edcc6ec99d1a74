// The colour codes as the presets choose them, as the video settings carry them to the media
// proxy and as the proxy reports them for a stream: one byte each, the values the pipes carry.
#pragma once

#include <cstdint>

namespace n_pov {

enum t_ColourSpace : std::uint8_t { kColourRgb = 0, kColourYCbCr = 1 };
enum t_Subsampling : std::uint8_t { kSubsampling444 = 0, kSubsampling422 = 1, kSubsampling420 = 2 };
// A preset may leave the standard to the output size; the settings always name one.
enum t_ColourStandard : std::int8_t {
  kStandardAutomatic = -1,
  kStandardBt601 = 0,
  kStandardBt709 = 1,
  kStandardBt2020 = 2  // never a preset's: taken from a source whose matrix is BT.2020
};
enum t_ColourRange : std::uint8_t { kRangeTv = 0, kRangePc = 1 };
// How a source's frames hold their fields.
enum t_FieldOrder : std::uint8_t { kProgressive = 0, kTopFieldFirst = 1, kBottomFieldFirst = 2 };

// The H.273 codes a stream record carries for its colour description (a few named here).
constexpr std::uint8_t kColourNotStated = 2;
constexpr std::uint8_t kMatrixBt2020Ncl = 9;
constexpr std::uint8_t kMatrixBt2020Cl = 10;
constexpr std::uint8_t kTransferPq = 16;
constexpr std::uint8_t kTransferHlg = 18;

// The byte of a video-settings field that is not derived yet.
constexpr std::uint8_t kNotDerived = 255;

}  // namespace n_pov
