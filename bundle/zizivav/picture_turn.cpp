/*
 * Sample-by-sample plane copies applied after scaling. TurnPlane moves each sample to its turned
 * position, and HalveWidth averages neighbouring pairs. Samples are moved with memcpy of `bytes`
 * bytes, so 8-bit and 16-bit planes share the same loops.
 */
#include "bundle/zizivav/picture_turn.h"

#include <cstddef>
#include <cstring>

namespace n_pov::n_proxy {

void TurnPlane(const std::uint8_t* from, int fromStride, int width, int height, int bytes,
               int degrees, std::uint8_t* to, int toStride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = from + static_cast<std::ptrdiff_t>(y) * fromStride;
    for (int x = 0; x < width; ++x) {
      int toX, toY;
      // For example, with width 4 and height 2, the sample at x=3, y=0 lands at toX=1, toY=3 of a
      // plane 2 wide and 4 high.
      if (degrees == 90) {
        toX = height - 1 - y, toY = x;
      } else if (degrees == 180) {
        toX = width - 1 - x, toY = height - 1 - y;
      } else {
        // Any degrees other than 90 or 180 takes the 270 mapping.
        toX = y, toY = width - 1 - x;
      }
      std::memcpy(to + static_cast<std::ptrdiff_t>(toY) * toStride +
                      static_cast<std::ptrdiff_t>(toX) * bytes,
                  row + static_cast<std::ptrdiff_t>(x) * bytes, static_cast<std::size_t>(bytes));
    }
  }
}

void HalveWidth(const std::uint8_t* from, int fromStride, int width, int height, int bytes,
                std::uint8_t* to, int toStride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = from + static_cast<std::ptrdiff_t>(y) * fromStride;
    std::uint8_t* out = to + static_cast<std::ptrdiff_t>(y) * toStride;
    // An odd last sample has no partner and is dropped; each mean rounds halves up, so 3 and 4
    // give 4.
    for (int x = 0; x + 1 < width; x += 2) {
      if (bytes == 1) {
        out[x / 2] = static_cast<std::uint8_t>((in[x] + in[x + 1] + 1) / 2);
      } else {
        std::uint16_t a, b;
        std::memcpy(&a, in + 2 * x, 2);
        std::memcpy(&b, in + 2 * x + 2, 2);
        const auto mean = static_cast<std::uint16_t>((a + b + 1) / 2);
        std::memcpy(out + x, &mean, 2);
      }
    }
  }
}

}  // namespace n_pov::n_proxy
