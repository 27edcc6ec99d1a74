// The engine object: the ordered tasks, the cursor on the first task not yet over (running,
// or next in line), and the runs of the tasks being worked on (engine/task_run.h).
//
// Driving it: call Tick() about every 200 ms while the cursor is on a task (CursorIndex() is
// not -1) and IsPaused() is false. Each Tick starts a run for each free place (one by default;
// see SetParallelTasks) on the next tasks in line, and runs the current stage of every run
// started before once. Pause/Resume run the stages once themselves. Everything runs on one
// thread.
//
// Cursor rules: appending (AddTask, Requeue) to an idle queue puts the cursor on the new
// task; otherwise the cursor keeps its index. The end of every finished, failed or aborted
// task at the cursor moves it forward past every task that is over. A task refused as it is
// appended (its results would overwrite another source's, see ClashingTask, or replace a
// source of the queue, see ReplacedSourceTask) is failed at once and never started; the
// cursor passes over it wherever it lands on one. Tasks before the cursor are finished, failed
// or aborted; the cursor's task is pending or running; the tasks after it are pending,
// refused, or (with several at once) running or over.
//
// Each place keeps its temporary folder, with the tools unpacked in it, from one task to the
// next (engine/tool_folder.h); the folders go when the queue runs dry and with the queue.
//
// Indices are plain ints, as list views use them; operations trust the caller to pass valid
// indices (check with IsValidIndex).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/video_settings.h"
#include "system/child_process.h"
#include "engine/display_texts.h"
#include "engine/error_code.h"
#include "engine/launch_plan.h"
#include "engine/log_sink.h"
#include "engine/media_probe.h"
#include "engine/task.h"
#include "engine/task_run.h"
#include "engine/tool_folder.h"
#include "tools/tool_archive.h"

namespace n_pov {

class TaskQueue {
 public:
  // `logging`: write a log beside each task's source (read when a task starts).
  // `texts` must outlive the queue; the window passes its string table's texts.
  explicit TaskQueue(bool logging, const t_DisplayTexts& texts = EnglishDisplayTexts());
  ~TaskQueue();  // aborts the running tasks (their tools are killed), lets the folders go
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // --- Queries: cheap, no side effects.
  int TaskCount() const { return static_cast<int>(tasks_.size()); }
  const Task& TaskAt(int i) const { return tasks_[static_cast<std::size_t>(i)]; }
  bool IsValidIndex(int i) const { return i >= 0 && i < TaskCount(); }
  int CursorIndex() const;  // -1 when the cursor is past the last task
  bool IsActive() const;    // the cursor's task has started (so it is running)
  bool IsIdle() const { return !IsActive(); }
  int ActiveIndex() const { return IsActive() ? CursorIndex() : -1; }
  bool IsRunning(int i) const;  // a run has task i and has not ended
  int RunningCount() const { return static_cast<int>(runs_.size()); }
  // Nothing runs and nothing is left to start: the queue has run dry.
  bool IsDry() const { return runs_.empty() && CursorIndex() == -1; }
  bool IsPaused() const { return paused_; }
  bool Logging() const { return logging_; }
  void SetLogging(bool logging) { logging_ = logging; }  // takes effect at the next task's start
  const t_DisplayTexts& Texts() const { return texts_; }
  // Process ids of the cursor's task's media proxy and of the tool it feeds; 0 when none runs.
  std::uint32_t ProxyProcessId() const;
  std::uint32_t ToolProcessId() const;

  // --- Operations.
  void Tick();  // starts runs on free places, runs the earlier runs' stages once
  // For a driver that may block between ticks (the console program): returns as soon as a
  // tool of a running task ends, so that the next Tick starts the next step at once, or
  // after timeoutMs. The window does not block its thread and keeps its plain timer.
  void WaitForTools(std::uint32_t timeoutMs);
  void AddTask(const Preset* preset, const std::wstring& sourcePath);
  void Requeue(int i);          // appends a pending copy of task i (or a refused one)
  void Move(int from, int to);  // task `from` ends at index `to`; the cursor keeps its index
  void RemoveRange(int first, int last);  // [first, last); never stops a process: Abort first
  void Pause();
  void Resume();
  void Abort();  // ends every running task at once; each keeps its state (processing or paused)

  // How many tasks may run at once (1 by default, as the window runs them). Two tasks that
  // would write under the same names never run together (see CanRunTogether).
  void SetParallelTasks(int count);

  // Probe-only runs (the console program's dry run): each task stops once its media info has
  // been checked, records what it would launch in LastPlan(), and is cleaned up. The task
  // keeps the state processing unless the probe or the checks failed it. No log is written;
  // the planned tool options still follow the logging flag.
  void SetProbeOnly(bool probeOnly) { probeOnly_ = probeOnly; }
  const t_TaskPlan& LastPlan() const { return plan_; }  // of the run that ended last

 private:
  friend class t_TaskQueueTestAccess;  // engine/task_queue_test_access.h

  // A run and the place it runs in: the index of its folder, the task by its serial.
  struct t_Running {
    std::unique_ptr<t_TaskRun> run;
    std::size_t place = 0;
    std::uint32_t serial = 0;
  };

  void Append(Task task);
  static void Refuse(Task& task, ErrorCode code, std::wstring statusText);
  void AdvanceCursor();
  void StartRuns();
  int NextToStart() const;
  void RetireEndedRuns();
  void ReleaseFoldersWhenDry();
  int IndexOf(std::uint32_t serial) const;
  Task& TaskOf(const t_Running& r) { return tasks_[static_cast<std::size_t>(IndexOf(r.serial))]; }
  const t_Running* RunAtCursor() const;

  std::vector<Task> tasks_;
  std::size_t cursor_ = 0;  // == tasks_.size() when past the end: an index survives reallocation
  std::uint32_t nextSerial_ = 1;
  bool logging_;
  bool paused_ = false;
  std::vector<std::unique_ptr<t_ToolFolder>> places_;  // one per task that may run at once
  std::vector<t_Running> runs_;                        // in the order they started

  const t_DisplayTexts& texts_;
  bool probeOnly_ = false;
  t_TaskPlan plan_;
};

}  // namespace n_pov
