// How the encode command shows its tasks: on a terminal one live line per running task,
// rewritten in place (number, source name, preset, the whole stage text, the current step's
// frames per second, the time the task still needs, a bar and the percentage; laid out by
// cli/progress_line.h); otherwise a plain line whenever a task's stage or a tenth of its
// progress changes. A finished task gets a final line, above the live lines of the others.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "engine/task_queue.h"
#include "engine/time_left.h"

namespace n_pov {

class t_ProgressView {
 public:
  // Seconds from any fixed origin; the speed and the time left are measured with it.
  using t_Clock = std::function<double()>;
  static double SteadySeconds();

  t_ProgressView(t_CliOutput& output, bool terminal, unsigned width, t_Clock clock = SteadySeconds);
  // After a tick: the final lines of the tasks of `indices` that are over, in that order,
  // then the live lines of those still running.
  void Show(const TaskQueue& queue, const std::vector<int>& indices);
  void Show(const TaskQueue& queue, int index) { Show(queue, std::vector<int>{index}); }
  void Aborted(const TaskQueue& queue, int index);
  double ElapsedSeconds() const { return clock_() - started_; }  // since the view was made

  // The pieces, as plain functions for tests.
  static std::string TaskLabel(const TaskQueue& queue, int index);
  // The stage a running task is in, whole: "Encoding video, pass 1/2" from the first moment of
  // a pass (the status text names the pass only once the encoder has said something).
  static std::string StageText(const TaskQueue& queue, const Task& t);
  // A done task's results: "12.3 MB", or "2 files, 12.3 MB" for a preset that keeps raw streams.
  static std::string ResultSize(const Task& t);
  // The system's reason why a task's log could not be written, and the warning line for it.
  static std::string LogFailureReason(const Task& t);
  static std::string LogWarning(const Task& t);

 private:
  // What a plain line last said of a task.
  struct t_PlainState {
    std::string stage;
    int tenth = -1;
  };

  void WarnOfLog(const Task& t, int index);
  void Finish(const TaskQueue& queue, int index, const std::string& text);
  std::string LiveLineOf(const TaskQueue& queue, int index);
  void ShowLive(const TaskQueue& queue, const std::vector<int>& indices);
  void ShowPlain(const TaskQueue& queue, int index);
  std::string ToBlockStart() const;

  t_CliOutput& output_;
  bool terminal_;
  unsigned width_;
  t_Clock clock_;
  double started_;
  std::map<int, t_TaskTimer> timers_;  // of the running tasks
  // What the last task done under each preset measured: it weighs the passes of the next.
  std::map<const Preset*, std::vector<t_TaskTimer::t_Pace>> paces_;
  // Live lines on the screen, waiting to be overwritten; the cursor stands at the end of the
  // last one.
  std::size_t liveLines_ = 0;
  std::map<int, t_PlainState> plain_;
  std::vector<int> warnedLogs_;  // tasks whose log failure was reported
};

}  // namespace n_pov
