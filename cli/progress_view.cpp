#include "cli/progress_view.h"

#include <algorithm>
#include <chrono>

#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "system/fs.h"

namespace n_pov {

namespace {

std::string TaskNumber(const TaskQueue& queue, int index) {
  return "[" + std::to_string(index + 1) + "/" + std::to_string(queue.TaskCount()) + "]";
}

std::string SourceName(const Task& t) {
  const std::size_t cut = t.sourcePath.find_last_of(L"/\\");
  return Utf8(cut == std::wstring::npos ? t.sourcePath : t.sourcePath.substr(cut + 1));
}

}  // namespace

double ProgressView::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ProgressView::ProgressView(CliOutput& output, bool terminal, unsigned width, Clock clock)
    : output_(output),
      terminal_(terminal),
      width_(width < 20 ? 20 : width),
      clock_(std::move(clock)),
      started_(clock_()) {}

std::string ProgressView::StageText(const TaskQueue& queue, const Task& t) {
  const TaskStep* step = t.steps.Current();
  if (step != nullptr && step->kind == StepKind::kVideoPass) {
    return Utf8(VideoPassText(queue.Texts(), step->pass, step->passCount));
  }
  return Utf8(t.statusText.substr(0, t.statusText.find(L'\n')));
}

std::string ProgressView::ResultSize(const Task& t) {
  const std::string files = t.resultFiles > 1 ? std::to_string(t.resultFiles) + " files, " : "";
  return files + SizeText(t.resultBytes);
}

std::string ProgressView::TaskLabel(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  return TaskNumber(queue, index) + " " + SourceName(t) + " (" + Utf8(t.preset->name) + ")";
}

std::string ProgressView::LogFailureReason(const Task& t) {
  return Utf8(n_system::SystemErrorText(t.logError));
}

std::string ProgressView::LogWarning(const Task& t) {
  return "kivo-encoder: warning: cannot write the log " + Utf8(t.logPath) + ": " +
         LogFailureReason(t) + "\n";
}

void ProgressView::Finish(const TaskQueue& queue, int index, const std::string& text) {
  const std::string line = TaskLabel(queue, index) + " " + text;
  if (terminal_) {
    output_.Out("\r" + FitWidth(line, width_ - 1) + "\n");
  } else {
    output_.Out(line + "\n");
  }
  lineOpen_ = false;
  lastIndex_ = -1;
}

void ProgressView::ShowLive(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  const double now = clock_();
  if (index != timedIndex_) {
    const auto earlier = paces_.find(t.preset);
    timer_ = earlier == paces_.end() ? TaskTimer() : TaskTimer(earlier->second);
    timedIndex_ = index;
  }
  timer_.Observe(t.steps, now);
  LiveLinePieces pieces;
  pieces.number = TaskNumber(queue, index);
  pieces.name = SourceName(t);
  pieces.preset = Utf8(t.preset->name);
  pieces.stage = StageText(queue, t);
  pieces.fps = timer_.FramesPerSecond(t.steps, now);
  pieces.secondsLeft = timer_.SecondsLeft(t.steps, now);
  pieces.progress = t.progress;
  output_.Out("\r" + LiveLine(pieces, width_ - 1));
  lineOpen_ = true;
}

void ProgressView::Show(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  if (t.logFailed &&
      std::find(warnedLogs_.begin(), warnedLogs_.end(), index) == warnedLogs_.end()) {
    warnedLogs_.push_back(index);
    if (lineOpen_) output_.Out("\n");  // the live line ends before the warning
    lineOpen_ = false;
    output_.Err(LogWarning(t));
  }
  if (t.state == kDone) {
    if (index == timedIndex_) {
      timer_.Finish(t.steps, clock_());
      paces_[t.preset] = timer_.Paces();
    }
    const std::string size = terminal_ ? " (" + ResultSize(t) + ")" : std::string();
    return Finish(queue, index, "done: " + Utf8(t.resultPath) + size);
  }
  if (t.state == kError) return Finish(queue, index, "failed: " + Utf8(t.statusText));
  if (t.state == kPending) return;
  if (terminal_) return ShowLive(queue, index);
  const std::size_t pos = t.statusText.find(L'\n');
  const std::string stage = Utf8(t.statusText.substr(0, pos));
  const int tenth = t.progress / 10;
  if (index == lastIndex_ && stage == lastStage_ && tenth == lastTenth_) return;
  lastIndex_ = index;
  lastStage_ = stage;
  lastTenth_ = tenth;
  output_.Out(TaskLabel(queue, index) + " " + stage + " " + std::to_string(t.progress) + "%\n");
}

void ProgressView::Aborted(const TaskQueue& queue, int index) { Finish(queue, index, "aborted"); }

}  // namespace n_pov
