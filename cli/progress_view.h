// How the encode command shows its tasks: on a terminal one live line rewritten in place
// (number, source name, preset, status, a bar and the percentage); otherwise a plain line
// whenever the stage or a tenth of the progress changes. A finished task gets a final line.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "engine/task_queue.h"

namespace n_pov {

class ProgressView {
 public:
  ProgressView(CliOutput& output, bool terminal, unsigned width);
  // After a tick that ran task `index` (the cursor may have moved past it since).
  void Show(const TaskQueue& queue, int index);
  void Aborted(const TaskQueue& queue, int index);

  // The pieces, as plain functions for tests.
  static std::string TaskLabel(const TaskQueue& queue, int index);
  static std::string Bar(unsigned progress, unsigned cells);
  static std::string StatusLine(const std::wstring& statusText);  // the line break shown as " | "
  static std::string FitWidth(const std::string& line, unsigned width);
  // The system's reason why a task's log could not be written, and the warning line for it.
  static std::string LogFailureReason(const Task& t);
  static std::string LogWarning(const Task& t);

 private:
  void Finish(const TaskQueue& queue, int index, const std::string& text);

  CliOutput& output_;
  bool terminal_;
  unsigned width_;
  bool lineOpen_ = false;  // a live line waits to be overwritten or ended
  int lastIndex_ = -1;
  std::string lastStage_;
  int lastTenth_ = -1;
  std::vector<int> warnedLogs_;  // tasks whose log failure was reported
};

}  // namespace n_pov
