// Every tool launch a task makes, worked out from the probed streams without running
// anything: what the console program's dry run prints. The stage machine builds the same
// argument strings with the same functions as it goes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/video_settings.h"
#include "engine/media_probe.h"
#include "tools/tool_archive.h"

namespace n_pov {

struct t_PlannedLaunch {
  t_ToolIndex tool;
  std::wstring arguments;
};

// `kept` holds the streams left after the checks. The proxy's launches (empty argument
// string) are listed too, the probe first, each before the encoder it feeds.
std::vector<t_PlannedLaunch> PlanLaunches(const Preset& preset, const std::wstring& tempFolder,
                                          const t_MediaInfo& kept, bool logging,
                                          const std::wstring& nullDevice);

// What a probe-only run of one task found.
struct t_TaskPlan {
  bool probed = false;          // the proxy answered the probe
  t_MediaInfo reported;         // the streams as the proxy reported them
  bool accepted = false;        // the checks passed
  t_MediaInfo kept;             // the streams the task would encode
  VideoSettings videoSettings;  // of the first kept video stream
  std::vector<t_PlannedLaunch> launches;
  std::vector<std::wstring> outputFiles;
};

}  // namespace n_pov
