// kivo-encoder: the headless face of the encoder. The first argument names a command;
// the rest belongs to it. The platform entry (posix/ or win32/) hands over the command
// line and writes what the command printed.
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/json_text.h"
#include "engine/source_kind.h"
#include "system/file.h"

namespace n_pov {

namespace {

// Add a command here and in cli_command.h; its code goes in a file of its own.
const t_CliCommand kCommands[] = {
    {L"presets", "list the presets the program would load, and why any were dropped",
     RunPresetsCommand},
    {L"encode", "encode sources with the chosen presets (the default command)", RunEncodeCommand},
    {L"probe", "describe one source's streams as the media proxy sees them", RunProbeCommand},
    {L"version", "the program's version and that of every tool a task runs (also --version)",
     RunVersionCommand},
};

std::string Usage() {
  std::string text =
      "usage: kivo-encoder COMMAND [ARGUMENTS]\n"
      "       kivo-encoder COMMAND --help\n"
      "       kivo-encoder --version\n"
      "       kivo-encoder [CONFIG.xml ...] [OPTIONS] PATH ...   (the encode command)\n"
      "\n"
      "commands:\n";
  for (const t_CliCommand& command : kCommands) {
    std::string name = Utf8(command.name);
    name.resize(name.size() < 10 ? 10 : name.size() + 1, ' ');
    text += "  " + name + command.summary + "\n";
  }
  text +=
      "\n"
      "exit status: 0 success, 1 a task failed, 2 usage error, 3 no usable configuration\n";
  return text;
}

}  // namespace

int RunCommandLine(const std::vector<std::wstring>& commandLine, t_CliOutput& output) {
  if (commandLine.size() < 2) {
    output.Err(Usage());
    return kExitUsage;
  }
  const std::wstring& name = commandLine[1];
  if (name == L"--help" || name == L"-h" || name == L"help") {
    output.Out(Usage());
    return kExitSuccess;
  }
  if (name == L"--version") {
    return RunVersionCommand(std::vector<std::wstring>(commandLine.begin() + 2, commandLine.end()),
                             output);
  }
  for (const t_CliCommand& command : kCommands) {
    if (name == command.name) {
      return command.run(std::vector<std::wstring>(commandLine.begin() + 2, commandLine.end()),
                         output);
    }
  }
  // No command named: an option, a configuration, a source or an existing path starts an
  // encode job (kivo-encoder [CONFIG.xml ...] PATH ...); any other word is a mistyped command.
  if (name.rfind(L"-", 0) == 0 || n_system::HasExtension(name, L"XML") || IsSourceName(name) ||
      n_system::FileExists(name)) {
    return RunEncodeCommand(std::vector<std::wstring>(commandLine.begin() + 1, commandLine.end()),
                            output);
  }
  output.Err("kivo-encoder: unknown command \"" + Utf8(name) + "\"\n\n" + Usage());
  return kExitUsage;
}

}  // namespace n_pov
