// Opening one input of the muxer: a raw H.264, HEVC or ADTS AAC stream, chosen by the
// file's extension, read at the rate given on the command line.
#pragma once

#include <string>

#include "bundle/common/av_handles.h"
#include "bundle/lsmash/mux_options.h"

namespace n_pov::n_mux {

std::string LibraryError(int code);

// False with a message when the file cannot be opened or holds anything else.
bool OpenInput(const t_MuxInput& spec, n_av::t_Input& input, std::string& error);

}  // namespace n_pov::n_mux
