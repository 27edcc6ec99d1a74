// POSIX entry: the arguments arrive as UTF-8 bytes; the system layer keeps them as the
// process's command line, which the configuration loader reads as well.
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

int main(int argc, char** argv) {
  n_pov::n_system::SetCommandLineArguments(argc, argv);
  StandardStreams streams;
  return n_pov::RunCommandLine(n_pov::n_system::CommandLineArguments(), streams);
}
