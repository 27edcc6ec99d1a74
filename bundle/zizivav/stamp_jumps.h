// Sources whose clock may jump (MPEG transport and program streams): a time stamp far from
// where its stream stands is damage or a clock reset, not a hole to fill with silence or
// repeated pictures (one damaged stamp would otherwise stretch a clip by hours). Such a stamp
// is set aside and its frame follows on from the one before, in the probe's count and in the
// transfers alike.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace n_pov::n_proxy {

constexpr int kStampJumpSeconds = 10;

bool ClockMayJump(const AVFormatContext* input);

// True when a stamp `distance` units of `unit` (a frame, a sample, a time base) from where its
// stream stands, either way, is a jump.
bool IsStampJump(std::int64_t distance, AVRational unit);

}  // namespace n_pov::n_proxy
