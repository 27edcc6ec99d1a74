/*
 * Draws the encode tasks' progress to a t_CliOutput, either as a block of live lines rewritten in
 * place on a terminal or as appended plain lines otherwise. Show is the entry: for each given
 * index it reports a log failure once, writes a final line for a done or failed task through
 * Finish, and collects running tasks for ShowLive, or prints them through ShowPlain. liveLines_
 * counts the live lines on screen so that ToBlockStart can return to the block's top before a
 * redraw; Finish and WarnOfLog reset it to zero. timers_ holds one t_TaskTimer per running task,
 * seeded from the paces_ of the last done task with the same preset.
 */
#include "cli/progress_view.h"

#include <algorithm>
#include <chrono>

#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "system/fs.h"

namespace n_pov {

namespace {

std::string TaskNumber(const TaskQueue& queue, int index) {
  // Numbers count from 1: index 0 of a three-task queue reads "[1/3]".
  return "[" + std::to_string(index + 1) + "/" + std::to_string(queue.TaskCount()) + "]";
}

std::string SourceName(const Task& t) {
  const std::size_t cut = t.sourcePath.find_last_of(L"/\\");
  return Utf8(cut == std::wstring::npos ? t.sourcePath : t.sourcePath.substr(cut + 1));
}

}  // namespace

double t_ProgressView::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

t_ProgressView::t_ProgressView(t_CliOutput& output, bool terminal, unsigned width, t_Clock clock)
    : output_(output),
      terminal_(terminal),
      width_(width < 20 ? 20 : width),
      clock_(std::move(clock)),
      started_(clock_()) {}

std::string t_ProgressView::StageText(const TaskQueue& queue, const Task& t) {
  const t_TaskStep* step = t.steps.Current();
  if (step != nullptr && step->kind == t_StepKind::kVideoPass) {
    return Utf8(VideoPassText(queue.Texts(), step->pass, step->passCount));
  }
  // Outside a video pass only the status text's first line is shown; with no newline, find gives
  // npos and the whole text stays.
  return Utf8(t.statusText.substr(0, t.statusText.find(L'\n')));
}

std::string t_ProgressView::ResultSize(const Task& t) {
  const std::string files = t.resultFiles > 1 ? std::to_string(t.resultFiles) + " files, " : "";
  return files + SizeText(t.resultBytes);
}

std::string t_ProgressView::TaskLabel(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  return TaskNumber(queue, index) + " " + SourceName(t) + " (" + Utf8(t.preset->name) + ")";
}

std::string t_ProgressView::LogFailureReason(const Task& t) {
  return Utf8(n_system::SystemErrorText(t.logError));
}

std::string t_ProgressView::LogWarning(const Task& t) {
  return "kivo-encoder: warning: cannot write the log " + Utf8(t.logPath) + ": " +
         LogFailureReason(t) + "\n";
}

// From the end of the live lines' last line back to the start of their first.
std::string t_ProgressView::ToBlockStart() const {
  std::string move = "\r";
  // With one live line the carriage return alone reaches its start; more lines also move the
  // cursor up liveLines_ - 1 rows.
  if (liveLines_ > 1) move += "\x1b[" + std::to_string(liveLines_ - 1) + "A";
  return move;
}

void t_ProgressView::Finish(const TaskQueue& queue, int index, const std::string& text) {
  const std::string line = TaskLabel(queue, index) + " " + text;
  if (terminal_) {
    // The final line takes the live lines' place; the others are drawn again below it.
    const std::string rest = liveLines_ > 1 ? "\x1b[J" : "";
    output_.Out(ToBlockStart() + FitWidth(line, width_ - 1) + "\n" + rest);
  } else {
    output_.Out(line + "\n");
  }
  liveLines_ = 0;
  timers_.erase(index);
  plain_.erase(index);
}

std::string t_ProgressView::LiveLineOf(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  const double now = clock_();
  auto timer = timers_.find(index);
  // A task's first live line makes its timer, seeded with the paces left by the last done task of
  // the same preset, matched by the preset pointer.
  if (timer == timers_.end()) {
    const auto earlier = paces_.find(t.preset);
    timer =
        timers_
            .emplace(index, earlier == paces_.end() ? t_TaskTimer() : t_TaskTimer(earlier->second))
            .first;
  }
  // Observe comes first so that the speed and time left below are taken from the current step at
  // the same moment.
  timer->second.Observe(t.steps, now);
  t_LiveLinePieces pieces;
  pieces.number = TaskNumber(queue, index);
  pieces.name = SourceName(t);
  pieces.preset = Utf8(t.preset->name);
  pieces.stage = StageText(queue, t);
  pieces.fps = timer->second.FramesPerSecond(t.steps, now);
  pieces.secondsLeft = timer->second.SecondsLeft(t.steps, now);
  pieces.progress = t.progress;
  return LiveLine(pieces, width_ - 1);
}

void t_ProgressView::ShowLive(const TaskQueue& queue, const std::vector<int>& indices) {
  std::string block = ToBlockStart();
  for (std::size_t k = 0; k < indices.size(); ++k) {
    // No newline follows the last line, so the cursor ends where ToBlockStart expects it on the
    // next redraw.
    if (k > 0) block += "\n";
    block += LiveLineOf(queue, indices[k]);
  }
  // Fewer lines than before: what stood below goes.
  if (indices.size() < liveLines_) block += "\x1b[J";
  output_.Out(block);
  liveLines_ = indices.size();
}

void t_ProgressView::ShowPlain(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  const std::size_t pos = t.statusText.find(L'\n');
  const std::string stage = Utf8(t.statusText.substr(0, pos));
  const int tenth = t.progress / 10;
  // operator[] makes a fresh state with tenth -1 on a task's first call, so its first plain line
  // always prints; at 37% tenth is 3, and the next line comes at 40% or with a new stage.
  t_PlainState& last = plain_[index];
  if (stage == last.stage && tenth == last.tenth) return;
  last = {stage, tenth};
  output_.Out(TaskLabel(queue, index) + " " + stage + " " + std::to_string(t.progress) + "%\n");
}

// A log that cannot be written is said once, on a line of its own below the live lines.
void t_ProgressView::WarnOfLog(const Task& t, int index) {
  if (!t.logFailed ||
      std::find(warnedLogs_.begin(), warnedLogs_.end(), index) != warnedLogs_.end()) {
    return;
  }
  warnedLogs_.push_back(index);
  // The newline ends the live block, and the zero count keeps the next redraw from moving up over
  // the warning.
  if (liveLines_ > 0) output_.Out("\n");
  liveLines_ = 0;
  output_.Err(LogWarning(t));
}

void t_ProgressView::Show(const TaskQueue& queue, const std::vector<int>& indices) {
  std::vector<int> live;
  for (const int index : indices) {
    const Task& t = queue.TaskAt(index);
    WarnOfLog(t, index);
    if (t.state == kDone) {
      const auto timer = timers_.find(index);
      if (timer != timers_.end()) {
        // The paces are saved before Finish erases the timer, so the next task with this preset
        // starts from them.
        timer->second.Finish(t.steps, clock_());
        paces_[t.preset] = timer->second.Paces();
      }
      const std::string size = terminal_ ? " (" + ResultSize(t) + ")" : std::string();
      Finish(queue, index, "done: " + Utf8(t.resultPath) + size);
    } else if (t.state == kError) {
      Finish(queue, index, "failed: " + Utf8(t.statusText));
    } else if (t.state != kPending) {
      if (terminal_) {
        live.push_back(index);
      } else {
        ShowPlain(queue, index);
      }
    }
  }
  // Live lines are drawn after every final line of this call, so those final lines end up above
  // them.
  if (!live.empty()) ShowLive(queue, live);
}

void t_ProgressView::Aborted(const TaskQueue& queue, int index) { Finish(queue, index, "aborted"); }

}  // namespace n_pov
