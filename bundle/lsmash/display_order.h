// Where each picture of a raw H.264 or HEVC stream is displayed (the stream carries no
// time stamps). The picture order counts in the slice headers say it, and reading them
// with FFmpeg's parser costs a fraction of decoding; a stream whose counts do not add up
// to one position per picture is decoded once instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bundle/lsmash/mux_options.h"

namespace n_pov::n_mux {

// displayIndex[i] = display position of the picture decoded i-th.
bool FindDisplayOrder(const t_MuxInput& spec, std::vector<std::int64_t>& displayIndex,
                      std::string& error);

}  // namespace n_pov::n_mux
