// Win32 entry (-municode): the system layer reads the command line itself. The streams
// are switched to binary so the UTF-8 text goes out byte for byte, with "\n" line ends.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "app/cli/cli_command.h"
#include "system/fs.h"

namespace {
class StandardStreams : public n_pov::CliOutput {
 public:
  void Out(const std::string& text) override { Write(stdout, text); }
  void Err(const std::string& text) override { Write(stderr, text); }

 private:
  static void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }
};
}  // namespace

int wmain(int, wchar_t**) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  StandardStreams streams;
  return n_pov::RunCommandLine(n_pov::n_system::CommandLineArguments(), streams);
}
