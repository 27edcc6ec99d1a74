// Driving one task's run: its calls bind the task record, pause/resume/abort. The stages are
// in pipeline_stages.cpp, the media proxy client in proxy_client.cpp.
#include "engine/task_run.h"

namespace n_pov {

t_TaskRun::t_TaskRun(t_ToolFolder& folder, const t_DisplayTexts& texts, t_Options options)
    : folder_(folder), texts_(texts), options_(options) {}

// The queue aborts a run before it lets it go; here only the tools die with their records.
t_TaskRun::~t_TaskRun() { CloseLog(log_); }

void t_TaskRun::Bind(Task& task, const std::vector<Task>& queue) {
  task_ = &task;
  queue_ = &queue;
}

void t_TaskRun::Tick(Task& task, const std::vector<Task>& queue) {
  Bind(task, queue);
  if (ended_) return;
  (this->*stage_)();
  if (!ended_) NoteLogFailure(task);  // an ended run noted its log's fate in CleanUp
}

void t_TaskRun::Pause(Task& task, const std::vector<Task>& queue) {
  Bind(task, queue);
  if (ended_) return;
  (this->*stage_)();
  if (ended_) return;
  if (proxy_) proxy_->SuspendAll();
  if (tool_) tool_->SuspendAll();
  task.state = kPaused;
}

void t_TaskRun::Resume(Task& task, const std::vector<Task>& queue) {
  Bind(task, queue);
  if (ended_) return;
  task.state = kProcessing;
  if (proxy_) proxy_->ResumeAll();
  if (tool_) tool_->ResumeAll();
  (this->*stage_)();
}

void t_TaskRun::Abort(Task& task) {
  task_ = &task;
  if (!ended_) CleanUp();
}

}  // namespace n_pov
