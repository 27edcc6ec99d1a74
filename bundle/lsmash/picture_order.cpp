#include "picture_order.h"

#include <algorithm>

namespace n_pov::n_mux {

bool PictureTimesFromDisplayOrder(const std::vector<std::int64_t>& displayIndex, t_PictureTimes& times) {
  const std::int64_t n = std::int64_t(displayIndex.size());
  std::vector<bool> seen(displayIndex.size(), false);
  times = t_PictureTimes{};
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t d = displayIndex[std::size_t(i)];
    if (d < 0 || d >= n || seen[std::size_t(d)]) return false;
    seen[std::size_t(d)] = true;
    times.delay = std::max(times.delay, i - d);
  }
  times.pts.assign(displayIndex.begin(), displayIndex.end());
  times.dts.resize(displayIndex.size());
  for (std::int64_t i = 0; i < n; ++i) times.dts[std::size_t(i)] = i - times.delay;
  return true;
}

}  // namespace n_pov::n_mux
