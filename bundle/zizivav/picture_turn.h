// Quarter turns of picture planes. swscale only scales, so a turned source is scaled at its
// stored orientation and then turned here, plane by plane.
#pragma once

#include <cstdint>

namespace n_pov::n_proxy {

// Turns a plane of width x height samples of `bytes` bytes each clockwise by `degrees`
// (90, 180 or 270) into `to`, which is height x width (90, 270) or width x height (180).
void TurnPlane(const std::uint8_t* from, int fromStride, int width, int height, int bytes,
               int degrees, std::uint8_t* to, int toStride);

// Halves a plane's width by averaging neighbouring samples (8-bit, or 16-bit words when
// `bytes` is 2): 4:4:4 chroma made 4:2:2 after a quarter turn.
void HalveWidth(const std::uint8_t* from, int fromStride, int width, int height, int bytes,
                std::uint8_t* to, int toStride);

}  // namespace n_pov::n_proxy
