// The proxy's three jobs, for sources that FFmpeg decodes and for AviSynth scripts. Each returns
// the process exit code and logs its own errors.
#pragma once

#include <string>

#include "bundle/zizivav/request.h"

namespace n_pov::n_proxy {

enum t_ExitCode : int {
  kExitOk = 0,
  kExitBadRequest = 1,
  kExitBadSource = 2,
  kExitBadStream = 3,
  kExitOutputClosed = 4,
  kExitNoData = 5,
};

int RunProbe(const std::string& path);
int RunAudioTransfer(const std::string& path, const AudioStreamInfo& stream);
int RunVideoTransfer(const std::string& path, const VideoStreamInfo& stream,
                     const t_VideoSettingsBlock& settings);

// The same jobs for AviSynth scripts (script_jobs.cpp), opened through the user's AviSynth.
bool IsScriptPath(const std::string& path);
int RunScriptProbe(const std::string& path);
int RunScriptAudioTransfer(const std::string& path, const AudioStreamInfo& stream);
int RunScriptVideoTransfer(const std::string& path, const VideoStreamInfo& stream,
                           const t_VideoSettingsBlock& settings);

}  // namespace n_pov::n_proxy
