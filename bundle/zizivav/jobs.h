// The proxy's three jobs, each written once against the source interface (source.h). Each
// returns the process exit code and logs its own errors.
#pragma once

#include "bundle/wire/proxy_exit_codes.h"
#include "bundle/zizivav/request.h"
#include "bundle/zizivav/source.h"

namespace n_pov::n_proxy {

int RunProbe(t_Source& source);
int RunAudioTransfer(t_Source& source, const AudioStreamInfo& stream);
int RunVideoTransfer(t_Source& source, const VideoStreamInfo& stream,
                     const t_VideoSettingsBlock& settings);

}  // namespace n_pov::n_proxy
