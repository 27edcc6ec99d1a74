// kivo-encoder: the headless face of the encoder. The first argument names a command;
// the rest belongs to it. The platform entry (posix/ or win32/) hands over the command
// line and writes what the command printed.
#include <string>
#include <vector>

#include "app/cli/cli_command.h"
#include "app/cli/json_text.h"

namespace n_pov {

namespace {

// Add a command here and in cli_command.h; its code goes in a file of its own.
const CliCommand kCommands[] = {
    {L"presets", "list the presets the program would load, and why any were dropped", RunPresetsCommand},
};

std::string Usage() {
  std::string text =
      "usage: kivo-encoder COMMAND [ARGUMENTS]\n"
      "       kivo-encoder COMMAND --help\n"
      "\n"
      "commands:\n";
  for (const CliCommand& command : kCommands) {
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

int RunCommandLine(const std::vector<std::wstring>& commandLine, CliOutput& output) {
  if (commandLine.size() < 2) {
    output.Err(Usage());
    return kExitUsage;
  }
  const std::wstring& name = commandLine[1];
  if (name == L"--help" || name == L"-h" || name == L"help") {
    output.Out(Usage());
    return kExitSuccess;
  }
  for (const CliCommand& command : kCommands) {
    if (name == command.name) {
      return command.run(std::vector<std::wstring>(commandLine.begin() + 2, commandLine.end()), output);
    }
  }
  output.Err("kivo-encoder: unknown command \"" + Utf8(name) + "\"\n\n" + Usage());
  return kExitUsage;
}

}  // namespace n_pov
