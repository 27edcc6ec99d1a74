// The console program's dispatcher (RunCommandLine): commands, help and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "tests/cli/captured_output.h"

namespace n_pov {
namespace {

using n_test::t_Captured;

// Only the beginning of the chosen stream is compared. Help exits with success on standard output,
// and unknown commands or options exit with kExitUsage on standard error.
TEST(CliDispatcher, RoutesToCommandsAndRejectsUnknownOnes) {
  const struct {
    std::vector<std::wstring> commandLine;
    int status;
    bool toOut;
    const char* text;
  } cases[] = {
      {{L"kivo-encoder"}, kExitUsage, false, "usage: kivo-encoder COMMAND"},
      {{L"kivo-encoder", L"--help"}, kExitSuccess, true, "usage: kivo-encoder COMMAND"},
      {{L"kivo-encoder", L"encdoe"}, kExitUsage, false, "kivo-encoder: unknown command \"encdoe\""},
      {{L"kivo-encoder", L"presets", L"--help"}, kExitSuccess, true, "usage: kivo-encoder presets"},
      {{L"kivo-encoder", L"presets", L"--bad"},
       kExitUsage,
       false,
       "kivo-encoder presets: unknown option"},
      // A lone "-" is a name to every command, never an option.
      {{L"kivo-encoder", L"presets", L"-"},
       kExitUsage,
       false,
       "kivo-encoder presets: - is not a configuration file name"},
      {{L"kivo-encoder", L"probe", L"-"},
       kExitUsage,
       false,
       "kivo-encoder probe: name one source file"},
      {{L"kivo-encoder", L"probe", L"-j"},
       kExitUsage,
       false,
       "kivo-encoder probe: unknown option -j"},
      {{L"kivo-encoder", L"probe", L"a.avi", L"-h"},
       kExitSuccess,
       true,
       "usage: kivo-encoder probe"},
  };
  // A fresh t_Captured for each case keeps output from one case out of the next.
  for (const auto& c : cases) {
    t_Captured output;
    EXPECT_EQ(RunCommandLine(c.commandLine, output), c.status);
    const std::string& text = c.toOut ? output.out : output.err;
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    // The stream that was not chosen must stay empty, so no case writes to both.
    EXPECT_EQ((c.toOut ? output.err : output.out), "");
  }
  // Top-level help must list presets on its own indented line.
  t_Captured help;
  RunCommandLine({L"kivo-encoder", L"--help"}, help);
  EXPECT_NE(help.out.find("\n  presets "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace n_pov
