// What tests may see and change inside a TaskQueue beyond its public interface. Only tests
// include this header; the program never does.
#pragma once

#include "engine/task_queue.h"

namespace n_pov {

class t_TaskQueueTestAccess {
 public:
  // A task record may be edited only while it is pending.
  static Task& MutableTaskAt(TaskQueue& queue, int i) {
    return queue.tasks_[static_cast<std::size_t>(i)];
  }
  // The cursor's task's working state; the media and settings only while it is active.
  static std::wstring TempFolder(const TaskQueue& queue) {
    const TaskQueue::t_Running* r = queue.RunAtCursor();
    return r ? r->run->TempFolder() : std::wstring();
  }
  static const t_MediaInfo& CurrentMediaInfo(const TaskQueue& queue) {
    return queue.RunAtCursor()->run->Media();
  }
  static const VideoSettings& CurrentVideoSettings(const TaskQueue& queue) {
    return queue.RunAtCursor()->run->CurrentVideoSettings();
  }
};

}  // namespace n_pov
