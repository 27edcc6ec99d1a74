// kivo-encoder version (and --version): the program's version and edition, and the version
// of every tool a task runs. The encoders are asked, as a task would start them.
#include "cli/build_facts.h"
#include "cli/cli_command.h"
#include "cli/command_preamble.h"
#include "cli/console.h"
#include "cli/json_text.h"
#include "cli/version_text.h"
#include "engine/tool_versions.h"

namespace n_pov {

namespace {

// Generous: the first program Wine starts in a fresh prefix takes many seconds.
constexpr unsigned kAnswerDeadlineSeconds = 30;

std::string Usage() {
  return "usage: kivo-encoder version\n"
         "       kivo-encoder --version\n"
         "\n"
         "Prints the program's version and the version of every tool a task runs: x264 and\n"
         "x265 are started with --version as a task would start them (a missing one is named\n"
         "as such), the others are described as the program was built with them.\n"
         "\n"
         "  --help    print this help\n"
         "\n"
         "exit status: 0, also when a tool is missing; 2 usage error, 130 interrupted\n";
}

}  // namespace

int RunVersionCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output) {
  if (AsksForHelp(arguments)) {
    output.Out(Usage());
    return kExitSuccess;
  }
  if (!arguments.empty()) {
    output.Err("kivo-encoder version: takes no arguments (" + Utf8(arguments.front()) +
               ")\ntry: kivo-encoder version --help\n");
    return kExitUsage;
  }
  // Interrupted, the tools are stopped and the temporary folder removed before the exit.
  InstallInterruptHandler();
  const t_ToolVersionReport report = AskToolVersions(kAnswerDeadlineSeconds * 1000);
  if (report.interrupted) {
    output.Err("kivo-encoder version: interrupted\n");
    return kExitInterrupted;
  }
  output.Out(VersionText(kBuildFacts, report, kToolNames, kAnswerDeadlineSeconds));
  return kExitSuccess;
}

}  // namespace n_pov
