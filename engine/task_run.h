// The run of one task: the stage machine that turns it into results beside its source, with
// everything it works with from its first stage to its clean-up (its tools' processes, its log,
// its working files in the temporary folder it is lent).
//
// Driving it: the queue calls Tick() while the run is not paused and has not ended; each call
// runs the current stage once. A stage never blocks: it launches the task's tools or polls
// them, and installs the next stage when its step is done. Every failure goes through
// FailTask, which ends the stage that called it; every end goes through CleanUp, after which
// Ended() is true. Everything runs on one thread.
//
// The task record lives in the queue's list, which may move it between calls; so every call
// names it, with the whole list (placing a result checks that no source of the queue has
// its name).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
#include "engine/tool_folder.h"
#include "tools/tool_archive.h"

namespace n_pov {

class t_TaskRun {
 public:
  struct t_Options {
    bool logging = false;    // write a log beside the source
    bool probeOnly = false;  // stop once the media info is checked (see TaskQueue)
  };
  // `folder` (the temporary folder with its tools) and `texts` must outlive the run.
  t_TaskRun(t_ToolFolder& folder, const t_DisplayTexts& texts, t_Options options);
  ~t_TaskRun();  // kills the tools still running; the queue aborts a run before dropping it
  t_TaskRun(const t_TaskRun&) = delete;
  t_TaskRun& operator=(const t_TaskRun&) = delete;

  void Tick(Task& task, const std::vector<Task>& queue);
  void Pause(Task& task, const std::vector<Task>& queue);
  void Resume(Task& task, const std::vector<Task>& queue);
  void Abort(Task& task);  // ends the run at once; the task keeps its state
  bool Ended() const { return ended_; }

  // The processes running now, for a driver that waits for either to end; null when none.
  n_system::ChildProcess* Proxy() const { return proxy_.get(); }
  n_system::ChildProcess* Tool() const { return tool_.get(); }
  const t_TaskPlan& Plan() const { return plan_; }  // what a probe-only run found

  // The working state, for tests.
  const std::wstring& TempFolder() const { return work_.tempFolder; }
  const t_MediaInfo& Media() const { return work_.media; }
  const VideoSettings& CurrentVideoSettings() const { return work_.videoSettings; }

 private:
  using Stage = void (t_TaskRun::*)();

  void Bind(Task& task, const std::vector<Task>& queue);
  // Stages: what the next Tick runs.
  void StartTask();
  void AwaitMediaInfo();
  void AwaitAudio();
  void AwaitVideoPass();
  void AwaitMux();
  // Steps called by the stages.
  void LogPreset();
  void StartAudioStream();
  void StartVideoPass();
  void StartMux();
  bool FailedTransfer(ErrorCode proxyCode, ErrorCode toolCode, n_system::WaitResult toolEnd);
  bool PrepareTempFolder(const std::wstring& base);
  bool MoveToUserTempFolder();
  bool ChooseSourceLink();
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
  std::optional<std::uint8_t> ReadProxyProgress();  // nothing when no new percentage came
  // Helpers.
  bool LaunchTool(t_ToolIndex tool, n_system::t_PipeHandle input, std::uint32_t pipeSize,
                  ErrorCode failureCode);
  void LogWaiting(n_system::t_PipeHandle pipe);
  void RecordPlan();
  void NoteLogFailure(Task& t);
  Task& Current() { return *task_; }

  // What the task works with, from its first stage to its clean-up, which replaces it whole.
  struct t_TaskWork {
    std::wstring tempFolder;  // the lent folder's path while the task uses it
    // The temporary folder is in the user's own one: the source's drive could hold no folder
    // or no hard link. Results are then placed by a rename or a copy.
    bool userTemp = false;
    std::wstring sourceLink;   // empty when the source is read in place
    std::wstring proxySource;  // what the proxy opens: the link, or the source itself
    std::vector<std::wstring> audioFiles;
    std::vector<std::wstring> videoFiles;
    std::vector<std::wstring> outputFiles;
    std::wstring muxOutput;
    std::wstring statsFile;
    std::wstring toolArguments;
    t_MediaInfo media;
    VideoSettings videoSettings;
    std::uint8_t pass = 0;
    t_ProxyProgressReader progressReader;  // the current proxy run's progress markers
    n_system::WaitResult proxyEnd =
        n_system::WaitResult::Running;  // the current proxy run's end, once seen
  };

  t_ToolFolder& folder_;
  const t_DisplayTexts& texts_;
  const t_Options options_;
  Task* task_ = nullptr;                      // bound by each call
  const std::vector<Task>* queue_ = nullptr;  // likewise
  Stage stage_ = &t_TaskRun::StartTask;
  bool ended_ = false;
  std::unique_ptr<n_system::ChildProcess> proxy_;
  std::unique_ptr<n_system::ChildProcess> tool_;
  LogSink log_;
  t_TaskWork work_;
  t_TaskPlan plan_;
};

}  // namespace n_pov
