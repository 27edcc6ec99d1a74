// What a dry run prints per task: the derived video settings and every tool launch.
#pragma once

#include <string>
#include <vector>

#include "engine/launch_plan.h"
#include "engine/task.h"

namespace n_pov {

struct t_DryRunEntry {
  Task task;        // as the probe-only run left it
  t_TaskPlan plan;  // empty when the task failed before its media info was accepted
};

std::string DryRunText(const std::vector<t_DryRunEntry>& entries);
std::string DryRunJson(const std::vector<t_DryRunEntry>& entries);

// The message a failed task reports, null-like empty text when it did not fail.
std::wstring TaskErrorText(const Task& task);

}  // namespace n_pov
