// A t_CliOutput that keeps what a command writes to each stream, for the in-process cli tests.
#pragma once

#include <string>

#include "cli/cli_command.h"

namespace n_pov::n_test {

class t_Captured : public t_CliOutput {
 public:
  void Out(const std::string& text) override { out += text; }
  void Err(const std::string& text) override { err += text; }
  std::string out, err;
};

}  // namespace n_pov::n_test
