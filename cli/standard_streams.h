// The console program's output: text goes out unchanged and is flushed at once, so
// progress lines and errors interleave as they were written.
#pragma once

#include <cstdio>
#include <string>

#include "cli/cli_command.h"

namespace n_pov {

class t_StandardStreams : public t_CliOutput {
 public:
  void Out(const std::string& text) override { Write(stdout, text); }
  void Err(const std::string& text) override { Write(stderr, text); }

 private:
  static void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }
};

}  // namespace n_pov
