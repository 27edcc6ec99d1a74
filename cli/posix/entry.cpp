// POSIX entry: the arguments arrive as UTF-8 bytes; the system layer keeps them as the
// process's command line, which the configuration loader reads as well.
#include "cli/cli_command.h"
#include "cli/standard_streams.h"
#include "system/fs.h"

int main(int argc, char** argv) {
  n_pov::n_system::SetCommandLineArguments(argc, argv);
  n_pov::t_StandardStreams streams;
  return n_pov::RunCommandLine(n_pov::n_system::CommandLineArguments(), streams);
}
