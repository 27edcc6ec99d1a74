// What tests may see and change inside a TaskQueue beyond its public interface. Only tests
// include this header; the program never does.
#pragma once

#include "engine/task_queue.h"

namespace n_pov {

class TaskQueueTestAccess {
 public:
  // A task record may be edited only while it is pending.
  static Task& MutableTaskAt(TaskQueue& queue, int i) {
    return queue.tasks_[static_cast<std::size_t>(i)];
  }
  // The active task's working state.
  static const std::wstring& TempFolder(const TaskQueue& queue) { return queue.work_.tempFolder; }
  static const MediaInfo& CurrentMediaInfo(const TaskQueue& queue) { return queue.work_.media; }
  static const VideoSettings& CurrentVideoSettings(const TaskQueue& queue) {
    return queue.work_.videoSettings;
  }
};

}  // namespace n_pov
