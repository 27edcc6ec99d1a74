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
  std::int64_t delay = 0;  // how many frames decoding runs ahead of display
};

// displayIndex[i] = display position of the picture decoded i-th; must be a permutation
// of 0..n-1, else false.
bool PictureTimesFromDisplayOrder(const std::vector<std::int64_t>& displayIndex,
                                  t_PictureTimes& times);

// What the stream's headers tell about a picture, in decoding order: its picture order
// count, and whether it starts a new count (an IDR picture, or an HEVC BLA one).
struct t_PictureCount {
  std::int64_t order = 0;
  bool reset = false;
};

// Display positions from the order counts: pictures show period by period (a period runs
// from one reset to the next), by count within a period. HEVC's leading pictures of an
// IDR have counts below the IDR's and so show before it. False when two pictures of a
// period share a count (fields, or a stream this reading does not understand).
// Whether an Annex B access unit holds a picture that restarts the order count: an H.264
// IDR slice (type 5), an HEVC BLA or IDR slice (types 16 to 20).
bool RestartsOrderCount(const std::uint8_t* data, std::size_t size, bool hevc);

bool DisplayOrderFromCounts(const std::vector<t_PictureCount>& counts,
                            std::vector<std::int64_t>& displayIndex);

}  // namespace n_pov::n_mux
