#include "cli/command_preamble.h"

#include "cli/presets_command.h"

namespace n_pov {

bool AsksForHelp(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    if (argument == L"--help" || argument == L"-h") return true;
  }
  return false;
}

bool IsOption(const std::wstring& argument) { return argument.size() > 1 && argument[0] == L'-'; }

bool LoadConfigurationOrSay(const ConfigurationSources& sources, Configuration& configuration,
                            ConfigurationReport& report, CliOutput& output) {
  if (LoadConfigurationFrom(sources, configuration, &report)) return true;
  output.Err(NoConfigurationText(report));
  return false;
}

}  // namespace n_pov
