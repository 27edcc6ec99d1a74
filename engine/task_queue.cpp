// The queue's list operations, cursor rules, pause/resume/abort. The stages are in
// pipeline_stages.cpp, the media proxy client in proxy_client.cpp.
#include "engine/task_queue.h"

#include <algorithm>

#include "system/fs.h"

namespace n_pov {

TaskQueue::TaskQueue(bool logging, const DisplayTexts& texts) : logging_(logging), texts_(texts) {}

TaskQueue::~TaskQueue() {
  if (IsActive()) CleanUp();
  CloseLog(log_);
  proxy_.reset();
  tool_.reset();
}

int TaskQueue::CursorIndex() const {
  return cursor_ < tasks_.size() ? static_cast<int>(cursor_) : -1;
}

bool TaskQueue::IsActive() const {
  return cursor_ < tasks_.size() && tasks_[cursor_].state != kPending;
}

std::uint32_t TaskQueue::ProxyProcessId() const {
  return proxy_ && proxy_->HasProcess() ? proxy_->processId : 0;
}

std::uint32_t TaskQueue::ToolProcessId() const {
  return tool_ && tool_->HasProcess() ? tool_->processId : 0;
}

void TaskQueue::Tick() {
  const std::size_t index = cursor_;
  if (index < tasks_.size()) (this->*stage_)();
  // A task that moved on has had its log's fate noted by CleanUp.
  if (index < tasks_.size() && index == cursor_) NoteLogFailure(tasks_[index]);
}

void TaskQueue::NoteLogFailure(Task& t) {
  if (!log_.Failed() || t.logFailed) return;
  t.logFailed = 1;
  t.logError = log_.FailureCode();
}

void TaskQueue::WaitForTools(std::uint32_t timeoutMs) {
  ChildProcess::WaitForEither(proxy_.get(), tool_.get(), timeoutMs);
}

// The cursor is an index, and "past the end" is the count itself: appending to an idle
// queue therefore leaves it on the new task, and a busy cursor keeps its index.
void TaskQueue::AddTask(const Preset* preset, const std::wstring& sourcePath) {
  Append(MakeTask(preset, sourcePath));
}

void TaskQueue::Requeue(int i) { Append(RequeuedCopy(tasks_[static_cast<std::size_t>(i)])); }

// A task whose results another source's task would write fails as it comes in, before its
// log could be opened over that task's log. So does one whose result would replace a source
// of the queue; and a source that comes in under the result name of a task still waiting
// refuses that task (one already done has made its choice: its result is there; one running
// fails when it comes to place its result).
void TaskQueue::Append(Task task) {
  if (const Task* other = ClashingTask(tasks_, task)) {
    Refuse(task, kErrorResultClash, ClashStatusText(other->sourcePath));
  } else if (const Task* replaced = ReplacedSourceTask(tasks_, task)) {
    Refuse(task, kErrorResultReplacesSource, ReplacedSourceStatusText(replaced->sourcePath));
  }
  for (Task& earlier : tasks_) {
    if (earlier.state == kPending &&
        ResultReplacesSource(earlier, task.sourcePath, earlier.foldsCase || task.foldsCase)) {
      Refuse(earlier, kErrorResultReplacesSource, ReplacedSourceStatusText(task.sourcePath));
    }
  }
  tasks_.push_back(std::move(task));
  SkipRefused();
}

void TaskQueue::Refuse(Task& task, ErrorCode code, std::wstring statusText) {
  task.state = kError;
  task.errorCode = code;
  task.statusText = std::move(statusText);
  task.startTime = n_system::CurrentTime();
  task.finishTime = task.startTime;
}

// Keeps the cursor off tasks refused when they were added: they have nothing to run.
void TaskQueue::SkipRefused() {
  while (cursor_ < tasks_.size() && tasks_[cursor_].state == kError) ++cursor_;
}

void TaskQueue::Move(int from, int to) {
  const auto begin = tasks_.begin();
  Task moved = std::move(tasks_[static_cast<std::size_t>(from)]);
  tasks_.erase(begin + from);
  tasks_.push_back(std::move(moved));
  std::rotate(tasks_.begin() + to, tasks_.end() - 1, tasks_.end());
  SkipRefused();
}

void TaskQueue::RemoveRange(int first, int last) {
  const int cursor = CursorIndex();
  const int count = TaskCount();
  if (first == 0 && last == count) {
    tasks_.clear();
  } else if (first != last) {
    tasks_.erase(tasks_.begin() + first, tasks_.begin() + last);
  }
  if (cursor == -1) {
    cursor_ = tasks_.size();
  } else if (cursor > first) {
    cursor_ = static_cast<std::size_t>(cursor - (std::min(last, cursor) - first));
  }
  SkipRefused();
}

void TaskQueue::Pause() {
  paused_ = true;
  if (IsActive()) (this->*stage_)();
  if (!IsActive()) return;
  if (proxy_) proxy_->SuspendAll();
  if (tool_) tool_->SuspendAll();
  Current().state = kPaused;
}

void TaskQueue::Resume() {
  paused_ = false;
  if (!IsActive()) return;
  Current().state = kProcessing;
  if (proxy_) proxy_->ResumeAll();
  if (tool_) tool_->ResumeAll();
  (this->*stage_)();
}

void TaskQueue::Abort() {
  if (IsActive()) CleanUp();
}

}  // namespace n_pov
