// Where this process finds its configuration: its command line, the file beside it, and
// the default document it carries as resource 105.
#include "app/configuration.h"
#include "app/configuration_report.h"
#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

namespace {
constexpr std::uint32_t kDefaultConfigurationResource = 105;
// Fixed, whatever the program's own file is called.
const wchar_t kConfigurationFileName[] = L"Kivo Encoder.config.xml";
}  // namespace

t_ConfigurationSources ProcessConfigurationSources() {
  t_ConfigurationSources sources;
  sources.arguments = n_system::CommandLineArguments();
  sources.besideProgram = n_system::ModuleFolder() + kConfigurationFileName;
  const auto resource = n_system::LoadRcData(kDefaultConfigurationResource, L"RT_RCDATA");
  sources.embeddedBegin = resource.second.begin;
  sources.embeddedEnd = resource.second.end;
  return sources;
}

bool LoadConfiguration(Configuration& configuration, t_ConfigurationReport* report) {
  return LoadConfigurationFrom(ProcessConfigurationSources(), configuration, report);
}

bool LoadConfiguration(Configuration& configuration) {
  return LoadConfiguration(configuration, nullptr);
}

}  // namespace n_pov
