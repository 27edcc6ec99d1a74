/*
 * Only formats flagged AVFMT_TS_DISCONT may jump; a jump is more than ten seconds either way.
 */
#include "bundle/zizivav/stamp_jumps.h"

namespace n_pov::n_proxy {

bool ClockMayJump(const AVFormatContext* input) {
  return (input->iformat->flags & AVFMT_TS_DISCONT) != 0;
}

bool IsStampJump(std::int64_t distance, AVRational unit) {
  if (unit.num <= 0 || unit.den <= 0) return false;
  // In a 1/90000 unit the limit is 900000, so a distance of exactly 900000 is no jump.
  const std::int64_t limit = av_rescale_q(kStampJumpSeconds, AVRational{1, 1}, unit);
  return distance > limit || distance < -limit;
}

}  // namespace n_pov::n_proxy
