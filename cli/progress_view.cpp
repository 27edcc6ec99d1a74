#include "cli/progress_view.h"

#include <algorithm>

#include "cli/json_text.h"
#include "system/fs.h"

namespace n_pov {

ProgressView::ProgressView(CliOutput& output, bool terminal, unsigned width)
    : output_(output), terminal_(terminal), width_(width < 20 ? 20 : width) {}

std::string ProgressView::TaskLabel(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  std::wstring name = t.sourcePath;
  const std::size_t cut = name.find_last_of(L"/\\");
  if (cut != std::wstring::npos) name = name.substr(cut + 1);
  return "[" + std::to_string(index + 1) + "/" + std::to_string(queue.TaskCount()) + "] " +
         Utf8(name) + " (" + Utf8(t.preset->name) + ")";
}

std::string ProgressView::Bar(unsigned progress, unsigned cells) {
  if (progress > 100) progress = 100;
  const unsigned filled = progress * cells / 100;
  return "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
}

std::string ProgressView::StatusLine(const std::wstring& statusText) {
  std::wstring line = statusText;
  const std::size_t pos = line.find(L'\n');
  if (pos != std::wstring::npos) line.replace(pos, 1, L" | ");
  return Utf8(line);
}

// Cuts at a character boundary of the UTF-8 text so the line never wraps.
std::string ProgressView::FitWidth(const std::string& line, unsigned width) {
  std::string out;
  unsigned columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    // A file name's stray bytes (not UTF-8) count one column each.
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k >= line.size() || (static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    if (columns + 1 > width) break;
    out.append(line, i, length);
    i += length;
    ++columns;
  }
  return out + std::string(width - columns, ' ');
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

void ProgressView::Show(const TaskQueue& queue, int index) {
  const Task& t = queue.TaskAt(index);
  if (t.logFailed &&
      std::find(warnedLogs_.begin(), warnedLogs_.end(), index) == warnedLogs_.end()) {
    warnedLogs_.push_back(index);
    if (lineOpen_) output_.Out("\n");  // the live line ends before the warning
    lineOpen_ = false;
    output_.Err(LogWarning(t));
  }
  if (t.state == kDone) return Finish(queue, index, "done: " + Utf8(t.resultPath));
  if (t.state == kError) return Finish(queue, index, "failed: " + Utf8(t.statusText));
  if (t.state == kPending) return;
  if (terminal_) {
    const std::string tail = " " + Bar(t.progress, 20) + " " + std::to_string(t.progress) + "%";
    const unsigned room =
        width_ - 1 > tail.size() ? width_ - 1 - static_cast<unsigned>(tail.size()) : 0;
    output_.Out("\r" + FitWidth(TaskLabel(queue, index) + " " + StatusLine(t.statusText), room) +
                tail);
    lineOpen_ = true;
    return;
  }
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
