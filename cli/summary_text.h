// The summary an encode run ends with: a line per task (its source, preset and result or why
// it has none), then the counts. Scripts read the plain form (the result path up to the line's
// end, the counts as the last line), so it stays as it is; on a terminal each result also
// says its size and the counts line says how long the batch took.
#pragma once

#include <string>

#include "engine/task_queue.h"

namespace n_pov {

struct t_TerminalSummary {
  double elapsedSeconds = 0;  // the batch's wall time
};

std::string SummaryText(const TaskQueue& queue, bool interrupted,
                        const t_TerminalSummary* terminal = nullptr);

}  // namespace n_pov
