// Time stamps for a raw video stream, which carries none: from the position in which
// each picture is displayed (found by decoding), every picture gets a presentation time
// on the constant frame-rate grid and a decoding time that keeps its order and never
// comes after its presentation. Units are frame durations.
#pragma once

#include <cstdint>
#include <vector>

namespace n_pov::n_mux {

struct t_PictureTimes {
  std::vector<std::int64_t> pts;  // per picture in decoding order
  std::vector<std::int64_t> dts;
  std::int64_t delay = 0;         // how many frames decoding runs ahead of display
};

// displayIndex[i] = display position of the picture decoded i-th; must be a permutation
// of 0..n-1, else false.
bool PictureTimesFromDisplayOrder(const std::vector<std::int64_t>& displayIndex, t_PictureTimes& times);

}  // namespace n_pov::n_mux
