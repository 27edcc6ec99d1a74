/*
 * Builds the end-of-run summary from every task in the queue: one line per task with its 1-based
 * number, source path, preset and result, then a counts line. A non-null terminal adds each done
 * task's size and the batch's elapsed time; without it the plain form is written.
 */
#include "cli/summary_text.h"

#include "cli/json_text.h"
#include "cli/progress_line.h"  // DurationText
#include "cli/progress_view.h"

namespace n_pov {

std::string SummaryText(const TaskQueue& queue, bool interrupted,
                        const t_TerminalSummary* terminal) {
  std::string out = "\nsummary:\n";
  int done = 0, failed = 0, other = 0;
  for (int i = 0; i < queue.TaskCount(); ++i) {
    const Task& t = queue.TaskAt(i);
    out += "  [" + std::to_string(i + 1) + "] " + Utf8(t.sourcePath) + " (" + Utf8(t.preset->name) +
           "): ";
    if (t.state == kDone) {
      out += Utf8(t.resultPath);
      if (terminal) out += " (" + t_ProgressView::ResultSize(t) + ")";
      ++done;
    } else if (t.state == kError) {
      out += "failed: " + Utf8(t.statusText);
      ++failed;
    } else {
      // Tasks neither done nor failed count as other: a pending one reads "not started", any other
      // state "aborted".
      out += t.state == kPending ? "not started" : "aborted";
      ++other;
    }
    if (t.logFailed) out += " (log not written: " + t_ProgressView::LogFailureReason(t) + ")";
    out += "\n";
  }
  out += std::to_string(done) + " done, " + std::to_string(failed) + " failed";
  if (other) {
    out += ", " + std::to_string(other) + (interrupted ? " aborted or not started" : " not run");
  }
  if (terminal) out += " in " + DurationText(terminal->elapsedSeconds);
  return out + "\n";
}

}  // namespace n_pov
