/*
 * The commands' shared first steps: help detection, option recognition, source-kind help built
 * from kMediaExtensions, and configuration loading that reports each failed attempt.
 */
#include "cli/command_preamble.h"

#include "cli/json_text.h"
#include "cli/presets_command.h"
#include "engine/source_kind.h"

namespace n_pov {

bool AsksForHelp(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    if (argument == L"--help" || argument == L"-h") return true;
  }
  return false;
}

bool IsOption(const std::wstring& argument) { return argument.size() > 1 && argument[0] == L'-'; }

std::string SourceKindsHelp() {
  std::string extensions;
  for (std::size_t i = 0; i < kMediaExtensionCount; ++i) {
    // A space separates the extensions, with none before the first.
    extensions += (i == 0 ? "" : " ") + Utf8(kMediaExtensions[i]);
  }
  return "Sources are AVI files (.avi), AviSynth scripts (.avs) and media files (any letter "
         "case):\n"
         "  " +
         extensions + "\n";
}

bool LoadConfigurationOrSay(const t_ConfigurationSources& sources, Configuration& configuration,
                            t_ConfigurationReport& report, t_CliOutput& output) {
  if (LoadConfigurationFrom(sources, configuration, &report)) return true;
  // The report goes to standard error.
  output.Err(NoConfigurationText(report));
  return false;
}

}  // namespace n_pov
