// Win32 entry (-municode): the system layer reads the command line itself. The streams
// are switched to binary so the UTF-8 text goes out byte for byte, with "\n" line ends.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/cli_command.h"
#include "cli/standard_streams.h"
#include "system/fs.h"

int wmain(int, wchar_t**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  n_pov::t_StandardStreams streams;
  return n_pov::RunCommandLine(n_pov::n_system::CommandLineArguments(), streams);
}
