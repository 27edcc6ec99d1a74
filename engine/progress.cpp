/*
 * Turns a task's place in the pipeline into its progress byte: audio takes the points from 1 up to
 * 9, video the 90 above, and each video stream's share is split evenly among its passes.
 */
#include "engine/progress.h"

namespace n_pov {

namespace {
// A preset may ask for 0 passes (one pass still runs); it must not divide by zero.
unsigned AtLeastOne(unsigned value) { return value == 0 ? 1 : value; }
}  // namespace

std::uint8_t AudioProgress(unsigned k, unsigned audioCount, unsigned p) {
  const unsigned a = AtLeastOne(audioCount);
  return static_cast<std::uint8_t>(1 + 8 * (k - 1) / a + 8 * p / (100 * a));
}

std::uint8_t VideoPassProgress(unsigned f, unsigned n, unsigned videoCount, unsigned passCount,
                               unsigned p) {
  const unsigned v = AtLeastOne(videoCount);
  const unsigned vp = v * AtLeastOne(passCount);
  // With one video stream of two passes, pass 2 at 50 percent gives 9 + 0 + 45 + 22 = 76.
  return static_cast<std::uint8_t>(9 + (f - 1) * 90 / v + (n - 1) * 90 / vp + 90 * p / (100 * vp));
}

std::uint8_t VideoPassDoneProgress(unsigned f, unsigned n, unsigned videoCount,
                                   unsigned passCount) {
  const unsigned v = AtLeastOne(videoCount);
  const unsigned vp = v * AtLeastOne(passCount);
  return static_cast<std::uint8_t>(9 + (f - 1) * 90 / v + n * 90 / vp);
}

}  // namespace n_pov
