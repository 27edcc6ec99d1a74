// kivo-encoder [encode] [CONFIG.xml ...] PATH ...: one task per source and chosen preset,
// run through the engine's TaskQueue as the window runs it; --dry-run probes only and
// prints what each task would launch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "app/configuration_report.h"

namespace n_pov {

struct t_EncodeEnvironment {
  bool terminal = false;      // live progress line instead of plain lines
  unsigned width = 80;        // terminal columns
  std::uint32_t tickMs = 20;  // longest pause between ticks; a tool that ends cuts it short
  unsigned cores = 1;         // what --jobs 0 stands for
};

int EncodeCommand(const std::vector<std::wstring>& arguments, const t_ConfigurationSources& sources,
                  const t_EncodeEnvironment& environment, t_CliOutput& output);

}  // namespace n_pov
