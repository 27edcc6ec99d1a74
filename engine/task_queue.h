// The engine object: the ordered tasks, the cursor on the task being worked on (or next in
// line), and the stage machine that turns that task into results beside its source.
//
// Driving it: call Tick() about every 200 ms while the cursor is on a task (CursorIndex() is
// not -1) and IsPaused() is false. Each Tick runs the current stage once; a stage never
// blocks: it launches the task's tools or polls them, and installs the next stage when its
// step is done. Pause/Resume run the stage once themselves. Everything runs on one thread.
//
// Cursor rules: appending (AddTask, Requeue) to an idle queue puts the cursor on the new
// task; otherwise the cursor keeps its index. The clean-up after every finished, failed or
// aborted task moves it forward by one. A task refused as it is appended (its results would
// overwrite another source's, see ClashingTask, or replace a source of the queue, see
// ReplacedSourceTask) is failed at once and never started; the cursor passes over it wherever
// it lands on one. Tasks before the cursor are finished, failed or aborted; the cursor's task
// is pending or active; the tasks after it are pending or refused.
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
#include "engine/child_process.h"
#include "engine/display_texts.h"
#include "engine/error_code.h"
#include "engine/launch_plan.h"
#include "engine/log_sink.h"
#include "engine/media_probe.h"
#include "engine/task.h"
#include "engine/temp_folder.h"
#include "tools/tool_archive.h"

namespace n_pov {

class TaskQueue {
 public:
  using Stage = void (TaskQueue::*)();

  // `logging`: write a log beside each task's source (read when a task starts).
  // `texts` must outlive the queue; the window passes its string table's texts.
  explicit TaskQueue(bool logging, const DisplayTexts& texts = EnglishDisplayTexts());
  ~TaskQueue();  // aborts an active task (its tools are killed), closes the log
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // --- Queries: cheap, no side effects.
  int TaskCount() const { return static_cast<int>(tasks_.size()); }
  const Task& TaskAt(int i) const { return tasks_[static_cast<std::size_t>(i)]; }
  bool IsValidIndex(int i) const { return i >= 0 && i < TaskCount(); }
  int CursorIndex() const;  // -1 when the cursor is past the last task
  bool IsActive() const;    // the cursor's task has started (its state is not pending)
  bool IsIdle() const { return !IsActive(); }
  int ActiveIndex() const { return IsActive() ? CursorIndex() : -1; }
  bool IsPaused() const { return paused_; }
  bool Logging() const { return logging_; }
  void SetLogging(bool logging) { logging_ = logging; }  // takes effect at the next task's start
  const DisplayTexts& Texts() const { return texts_; }
  // Process ids of the media proxy and of the tool it feeds; 0 when none runs.
  std::uint32_t ProxyProcessId() const;
  std::uint32_t ToolProcessId() const;

  // --- Operations.
  void Tick();  // runs the current stage once (nothing when the cursor is past the end)
  // For a driver that may block between ticks (the console program): returns as soon as a
  // tool of the active task ends, so that the next Tick starts the next step at once, or
  // after timeoutMs. The window does not block its thread and keeps its plain timer.
  void WaitForTools(std::uint32_t timeoutMs);
  void AddTask(const Preset* preset, const std::wstring& sourcePath);
  void Requeue(int i);          // appends a pending copy of task i (or a refused one)
  void Move(int from, int to);  // task `from` ends at index `to`; the cursor keeps its index
  void RemoveRange(int first, int last);  // [first, last); never stops a process: Abort first
  void Pause();
  void Resume();
  void Abort();  // ends the active task at once; it keeps its state (processing or paused)

  // Probe-only runs (the console program's dry run): each task stops once its media info has
  // been checked, records what it would launch in LastPlan(), and is cleaned up. The task
  // keeps the state processing unless the probe or the checks failed it. No log is written;
  // the planned tool options still follow the logging flag.
  void SetProbeOnly(bool probeOnly) { probeOnly_ = probeOnly; }
  const TaskPlan& LastPlan() const { return plan_; }

 private:
  friend class TaskQueueTestAccess;  // engine/task_queue_test_access.h

  void Append(Task task);
  static void Refuse(Task& task, ErrorCode code, std::wstring statusText);
  void SkipRefused();
  // Stages: what the next Tick runs.
  void StartTask();
  void AwaitMediaInfo();
  void AwaitAudio();
  void AwaitVideoPass();
  void AwaitMux();
  // Steps called by the stages.
  void StartAudioStream();
  void StartVideoPass();
  void StartMux();
  bool PrepareTempFolder(const std::wstring& base);
  bool MoveToUserTempFolder();
  bool LinkSource(const std::wstring& target);
  bool IsWorkingFile(const Task& t, const std::wstring& resolvedSource) const;
  bool CheckResultFolderFor(const Task& t, std::size_t videoCount, std::size_t audioCount);
  void FinishTask();
  bool PlaceResultFiles();
  void FailTask(ErrorCode code, std::uint32_t detail);
  void CleanUp();
  // The media proxy.
  bool SendRequest(std::uint8_t request, const void* payload, std::uint32_t payloadLength);
  void ReadMediaInfo();
  void LogMediaInfo();
  std::uint8_t ReadProxyProgress();
  // Helpers.
  bool LaunchTool(ToolIndex tool, PipeHandle input, std::uint32_t pipeSize, ErrorCode failureCode);
  void LogWaiting(PipeHandle pipe);
  void RecordPlan();
  void NoteLogFailure(Task& t);
  Task& Current() { return tasks_[cursor_]; }

  // What one task works with, from its first stage to its clean-up, which replaces it whole.
  struct TaskWork {
    TempFolderClaim tempClaim;
    std::wstring tempFolder;  // the claimed folder's path while the task holds it
    // The temporary folder is in the user's own one: the source's drive could hold no folder
    // or no hard link. Results are then placed by a rename or a copy.
    bool userTemp = false;
    ToolSet tools;
    std::wstring sourceLink;   // empty when the source is read in place
    std::wstring proxySource;  // what the proxy opens: the link, or the source itself
    std::vector<std::wstring> audioFiles;
    std::vector<std::wstring> videoFiles;
    std::vector<std::wstring> outputFiles;
    std::wstring muxOutput;
    std::wstring statsFile;
    std::wstring toolArguments;
    MediaInfo media;
    VideoSettings videoSettings;
    std::uint8_t pass = 0;
    bool taskLogging = false;            // the logging flag as the task started with it
    ProxyProgressReader progressReader;  // the current proxy run's progress markers
  };

  std::vector<Task> tasks_;
  std::size_t cursor_ = 0;  // == tasks_.size() when past the end: an index survives reallocation
  Stage stage_ = &TaskQueue::StartTask;
  bool logging_;
  bool paused_ = false;
  std::unique_ptr<ChildProcess> proxy_;
  std::unique_ptr<ChildProcess> tool_;
  LogSink log_;
  TaskWork work_;

  const DisplayTexts& texts_;
  bool probeOnly_ = false;
  TaskPlan plan_;
};

}  // namespace n_pov
