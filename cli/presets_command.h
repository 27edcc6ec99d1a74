// kivo-encoder presets [CONFIG.xml ...] [--json]: loads the configuration exactly as the
// window program does and shows the winning source, its presets and the dropped ones.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "app/configuration_report.h"

namespace n_pov {

// The command with its sources given, so tests need not touch the process's own.
int PresetsCommand(const std::vector<std::wstring>& arguments,
                   const t_ConfigurationSources& sources, t_CliOutput& output);

std::string PresetsJson(const Configuration& configuration, const t_ConfigurationReport& report);
std::string PresetsText(const Configuration& configuration, const t_ConfigurationReport& report);
std::string NoConfigurationText(const t_ConfigurationReport& report);

}  // namespace n_pov
