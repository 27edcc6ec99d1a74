// The console program's commands. Each command lives in its own file and gets one row in
// the table of main.cpp; it receives the arguments after its own name and writes through
// a t_CliOutput, so tests can run it in-process and read what it printed.
#pragma once

#include <string>
#include <vector>

namespace n_pov {

// The console program's exit statuses (the window program has its own codes).
enum t_CliExitStatus : int {
  kExitSuccess = 0,
  kExitTaskFailed = 1,
  kExitUsage = 2,
  kExitNoConfiguration = 3,
  kExitInterrupted = 130,  // Ctrl+C or SIGTERM: the running task was aborted and cleaned up
};

// UTF-8 text to standard output and standard error.
class t_CliOutput {
 public:
  virtual ~t_CliOutput() = default;
  virtual void Out(const std::string& text) = 0;
  virtual void Err(const std::string& text) = 0;
};

struct t_CliCommand {
  const wchar_t* name;
  const char* summary;  // one line for the program's --help
  int (*run)(const std::vector<std::wstring>& arguments, t_CliOutput& output);
};

// The whole command line, program name first; returns the exit status.
int RunCommandLine(const std::vector<std::wstring>& commandLine, t_CliOutput& output);

// The commands (one file each).
int RunPresetsCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output);
int RunEncodeCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output);
int RunProbeCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output);
int RunVersionCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output);

}  // namespace n_pov
