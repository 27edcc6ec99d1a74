/*
 * Derives time stamps for raw video. DisplayOrderFromCounts turns per-picture order counts into
 * display positions, and PictureTimesFromDisplayOrder turns those into pts and dts.
 * RestartsOrderCount tells whether an access unit resets the count.
 */
#include "bundle/lsmash/picture_order.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace n_pov::n_mux {

bool PictureTimesFromDisplayOrder(const std::vector<std::int64_t>& displayIndex,
                                  t_PictureTimes& times) {
  const std::int64_t n = static_cast<std::int64_t>(displayIndex.size());
  std::vector<bool> seen(displayIndex.size(), false);
  times = t_PictureTimes{};
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t d = displayIndex[static_cast<std::size_t>(i)];
    if (d < 0 || d >= n || seen[static_cast<std::size_t>(d)]) return false;
    seen[static_cast<std::size_t>(d)] = true;
    // The delay is the largest distance by which a picture is decoded ahead of its display. For
    // {0, 2, 1} it is 1, so dts is -1, 0, 1 against pts 0, 2, 1, and no dts passes its pts.
    times.delay = std::max(times.delay, i - d);
  }
  times.pts.assign(displayIndex.begin(), displayIndex.end());
  times.dts.resize(displayIndex.size());
  for (std::int64_t i = 0; i < n; ++i) times.dts[static_cast<std::size_t>(i)] = i - times.delay;
  return true;
}

bool RestartsOrderCount(const std::uint8_t* data, std::size_t size, bool hevc) {
  for (std::size_t i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const std::uint8_t header = data[i + 3];
    if (hevc) {
      const int type = (header >> 1) & 0x3F;
      if (type >= 16 && type <= 20) return true;
    } else if ((header & 0x1F) == 5) {
      return true;
    }
    // Steps past the rest of the start code; with the loop's increment, the scan resumes at the
    // header byte.
    i += 2;
  }
  return false;
}

bool DisplayOrderFromCounts(const std::vector<t_PictureCount>& counts,
                            std::vector<std::int64_t>& displayIndex) {
  std::vector<std::int64_t> period(counts.size());
  std::int64_t current = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The first picture opens period 0 whether or not it resets. Orders {0 reset, 4, 2, 0 reset,
    // 2} give periods 0, 0, 0, 1, 1 and display positions 0, 2, 1, 3, 4.
    if (counts[i].reset && i > 0) ++current;
    period[i] = current;
  }
  std::vector<std::size_t> shown(counts.size());
  std::iota(shown.begin(), shown.end(), static_cast<std::size_t>(0));
  auto key = [&](std::size_t i) { return std::make_tuple(period[i], counts[i].order); };
  std::sort(shown.begin(), shown.end(),
            [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  displayIndex.assign(counts.size(), -1);
  for (std::size_t rank = 0; rank < shown.size(); ++rank) {
    // After the sort, equal keys sit side by side, so comparing neighbours finds every shared
    // count.
    if (rank > 0 && key(shown[rank]) == key(shown[rank - 1])) return false;
    displayIndex[shown[rank]] = static_cast<std::int64_t>(rank);
  }
  return true;
}

}  // namespace n_pov::n_mux
