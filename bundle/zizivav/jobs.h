// The proxy's three jobs, each written once against the source interface (source.h). Each
// returns the process exit code and logs its own errors.
#pragma once

#include "bundle/zizivav/request.h"
#include "bundle/zizivav/source.h"

namespace n_pov::n_proxy {

enum t_ExitCode : int {
  kExitOk = 0,
  kExitBadRequest = 1,
  kExitBadSource = 2,
  kExitBadStream = 3,
  kExitOutputClosed = 4,
  kExitNoData = 5,
};

int RunProbe(t_Source& source);
int RunAudioTransfer(t_Source& source, const AudioStreamInfo& stream);
int RunVideoTransfer(t_Source& source, const VideoStreamInfo& stream,
                     const t_VideoSettingsBlock& settings);

}  // namespace n_pov::n_proxy
