// What every command does before its own work, written once so the commands agree: help
// wins over everything else, "-" alone is a name and not an option, and a configuration
// that cannot be loaded is reported the same way.
#pragma once

#include <string>
#include <vector>

#include "app/configuration_report.h"
#include "cli/cli_command.h"

namespace n_pov {

// --help or -h anywhere among the arguments.
bool AsksForHelp(const std::vector<std::wstring>& arguments);

// "-x", "--name": an option. A lone "-" is not one: it is passed on as a name, and the
// command says what is wrong with it as a name.
bool IsOption(const std::wstring& argument);

// The help's lines on what the program reads (engine/source_kind.h holds the list).
std::string SourceKindsHelp();

// Loads the configuration as the window program does; when nothing usable is found, prints
// every attempt and why it failed, and returns false.
bool LoadConfigurationOrSay(const t_ConfigurationSources& sources, Configuration& configuration,
                            t_ConfigurationReport& report, t_CliOutput& output);

}  // namespace n_pov
