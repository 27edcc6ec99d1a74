// The queue's list operations, cursor rules, pause/resume/abort, and the runs it drives
// (engine/task_run.h).
#include "engine/task_queue.h"

#include <algorithm>

#include "system/fs.h"

namespace n_pov {

TaskQueue::TaskQueue(bool logging, const t_DisplayTexts& texts) : logging_(logging), texts_(texts) {
  SetParallelTasks(1);
}

TaskQueue::~TaskQueue() {
  Abort();
  for (std::unique_ptr<t_ToolFolder>& place : places_) place->Release();
}

int TaskQueue::CursorIndex() const {
  return cursor_ < tasks_.size() ? static_cast<int>(cursor_) : -1;
}

// The cursor rests only on tasks not over: a started one there is running.
bool TaskQueue::IsActive() const {
  return cursor_ < tasks_.size() && tasks_[cursor_].state != kPending;
}

bool TaskQueue::IsRunning(int i) const {
  const std::uint32_t serial = tasks_[static_cast<std::size_t>(i)].serial;
  return std::any_of(runs_.begin(), runs_.end(),
                     [serial](const t_Running& r) { return r.serial == serial; });
}

const TaskQueue::t_Running* TaskQueue::RunAtCursor() const {
  if (cursor_ >= tasks_.size()) return nullptr;
  const std::uint32_t serial = tasks_[cursor_].serial;
  for (const t_Running& r : runs_) {
    if (r.serial == serial) return &r;
  }
  return nullptr;
}

int TaskQueue::IndexOf(std::uint32_t serial) const {
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i].serial == serial) return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t TaskQueue::ProxyProcessId() const {
  const t_Running* r = RunAtCursor();
  const n_system::ChildProcess* proxy = r ? r->run->Proxy() : nullptr;
  return proxy && proxy->HasProcess() ? proxy->processId : 0;
}

std::uint32_t TaskQueue::ToolProcessId() const {
  const t_Running* r = RunAtCursor();
  const n_system::ChildProcess* tool = r ? r->run->Tool() : nullptr;
  return tool && tool->HasProcess() ? tool->processId : 0;
}

void TaskQueue::SetParallelTasks(int count) {
  const std::size_t places = static_cast<std::size_t>(std::max(count, 1));
  while (places_.size() < places) places_.push_back(std::make_unique<t_ToolFolder>());
  // Places above the new count go once no run uses them; none does in the ways this is used.
  while (places_.size() > places &&
         std::none_of(runs_.begin(), runs_.end(),
                      [&](const t_Running& r) { return r.place == places_.size() - 1; })) {
    places_.back()->Release();
    places_.pop_back();
  }
}

// The runs that were there before this tick get their stage run; a run started now has run
// its first stage as it started.
void TaskQueue::Tick() {
  const std::size_t earlier = runs_.size();
  StartRuns();
  for (std::size_t k = 0; k < earlier; ++k) runs_[k].run->Tick(TaskOf(runs_[k]), tasks_);
  RetireEndedRuns();
}

void TaskQueue::StartRuns() {
  if (paused_) return;
  while (runs_.size() < places_.size()) {
    const int next = NextToStart();
    if (next < 0) return;
    std::size_t place = 0;
    while (std::any_of(runs_.begin(), runs_.end(),
                       [place](const t_Running& r) { return r.place == place; })) {
      ++place;
    }
    t_TaskRun::t_Options options;
    options.logging = logging_;
    options.probeOnly = probeOnly_;
    t_Running running{std::make_unique<t_TaskRun>(*places_[place], texts_, options), place,
                      tasks_[static_cast<std::size_t>(next)].serial};
    runs_.push_back(std::move(running));
    runs_.back().run->Tick(TaskOf(runs_.back()), tasks_);
  }
}

// The first pending task from the cursor on that may run beside every running one.
int TaskQueue::NextToStart() const {
  for (std::size_t i = cursor_; i < tasks_.size(); ++i) {
    const Task& t = tasks_[i];
    if (t.state != kPending) continue;
    const bool clear = std::all_of(runs_.begin(), runs_.end(), [&](const t_Running& r) {
      return CanRunTogether(t, tasks_[static_cast<std::size_t>(IndexOf(r.serial))]);
    });
    if (clear) return static_cast<int>(i);
  }
  return -1;
}

void TaskQueue::RetireEndedRuns() {
  for (auto r = runs_.begin(); r != runs_.end();) {
    if (r->run->Ended()) {
      plan_ = r->run->Plan();
      r = runs_.erase(r);
    } else {
      ++r;
    }
  }
  AdvanceCursor();
  ReleaseFoldersWhenDry();
}

// Keeps the cursor off tasks that are over: ended runs, and tasks refused when they were added.
void TaskQueue::AdvanceCursor() {
  while (cursor_ < tasks_.size() && (tasks_[cursor_].ended || tasks_[cursor_].state == kError)) {
    ++cursor_;
  }
}

void TaskQueue::ReleaseFoldersWhenDry() {
  if (!IsDry()) return;
  for (std::unique_ptr<t_ToolFolder>& place : places_) place->Release();
}

void TaskQueue::WaitForTools(std::uint32_t timeoutMs) {
  std::vector<n_system::ChildProcess*> children;
  for (const t_Running& r : runs_) {
    children.push_back(r.run->Proxy());
    children.push_back(r.run->Tool());
  }
  n_system::ChildProcess::WaitForAny(children, timeoutMs);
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
  task.serial = nextSerial_++;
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
  AdvanceCursor();
}

void TaskQueue::Refuse(Task& task, ErrorCode code, std::wstring statusText) {
  task.state = kError;
  task.errorCode = code;
  task.statusText = std::move(statusText);
  task.startTime = n_system::CurrentTime();
  task.finishTime = task.startTime;
}

void TaskQueue::Move(int from, int to) {
  const auto begin = tasks_.begin();
  Task moved = std::move(tasks_[static_cast<std::size_t>(from)]);
  tasks_.erase(begin + from);
  tasks_.push_back(std::move(moved));
  std::rotate(tasks_.begin() + to, tasks_.end() - 1, tasks_.end());
  AdvanceCursor();
}

void TaskQueue::RemoveRange(int first, int last) {
  // A running task in the range would leave its run without a task: it ends first.
  for (t_Running& r : runs_) {
    const int i = IndexOf(r.serial);
    if (i >= first && i < last) r.run->Abort(TaskOf(r));
  }
  RetireEndedRuns();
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
  AdvanceCursor();
  ReleaseFoldersWhenDry();
}

void TaskQueue::Pause() {
  paused_ = true;
  for (t_Running& r : runs_) r.run->Pause(TaskOf(r), tasks_);
  RetireEndedRuns();
}

void TaskQueue::Resume() {
  paused_ = false;
  for (t_Running& r : runs_) r.run->Resume(TaskOf(r), tasks_);
  RetireEndedRuns();
}

void TaskQueue::Abort() {
  for (t_Running& r : runs_) r.run->Abort(TaskOf(r));
  RetireEndedRuns();
}

}  // namespace n_pov
