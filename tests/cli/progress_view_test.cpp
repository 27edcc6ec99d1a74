// The console program's progress line: bar, status line, fitting to the terminal, and the
// plain lines written when the output is not a terminal.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/progress_view.h"
#include "engine/task_queue_test_access.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/support/presets.h"

namespace n_pov {
namespace {

struct Captured : CliOutput {
  void Out(const std::string& text) override { out += text; }
  void Err(const std::string& text) override { err += text; }
  std::string out, err;
};

TEST(ProgressView, Pieces) {
  EXPECT_EQ(ProgressView::Bar(0, 10), "[----------]");
  EXPECT_EQ(ProgressView::Bar(45, 10), "[####------]");
  EXPECT_EQ(ProgressView::Bar(250, 4), "[####]");
  EXPECT_EQ(ProgressView::StatusLine(L"Encoding video, pass 1/2\n[50.0%] 12/25 frames"),
            "Encoding video, pass 1/2 | [50.0%] 12/25 frames");
  EXPECT_EQ(ProgressView::FitWidth("abc", 5), "abc  ");
  EXPECT_EQ(ProgressView::FitWidth("abcdef", 4), "abcd");
  EXPECT_EQ(ProgressView::FitWidth("\xC3\xA9t\xC3\xA9!", 3),
            "\xC3\xA9t\xC3\xA9");                                      // cut between characters
  EXPECT_EQ(ProgressView::FitWidth("a\xFE\x80xyz", 4), "a\xFE\x80x");  // stray bytes: a column each
}

TEST(ProgressView, PlainLinesOnStageOrTenthChangesAndOneFinalLine) {
  const Preset preset = n_test::TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  queue.AddTask(&preset, L"/v/other.avi");
  Captured output;
  ProgressView view(output, false, 80);
  Task& t = TaskQueueTestAccess::MutableTaskAt(queue, 0);
  t.state = kProcessing;
  t.statusText = L"Preparing";
  view.Show(queue, 0);
  view.Show(queue, 0);  // nothing new
  t.statusText = L"Encoding video, pass 1/1\nframe 3";
  t.progress = 14;
  view.Show(queue, 0);
  t.statusText = L"Encoding video, pass 1/1\nframe 4";
  t.progress = 19;
  view.Show(queue, 0);  // same stage, same tenth
  t.progress = 20;
  view.Show(queue, 0);
  t.state = kError;
  t.statusText = L"x264 returned an error ( 3 )";
  view.Show(queue, 0);
  EXPECT_EQ(output.out,
            "[1/2] clip.avi (fast) Preparing 0%\n"
            "[1/2] clip.avi (fast) Encoding video, pass 1/1 14%\n"
            "[1/2] clip.avi (fast) Encoding video, pass 1/1 20%\n"
            "[1/2] clip.avi (fast) failed: x264 returned an error ( 3 )\n");
  t.state = kPending;

  Captured terminal;
  ProgressView live(terminal, true, 80);
  Task& u = TaskQueueTestAccess::MutableTaskAt(queue, 0);
  u.state = kProcessing;
  u.statusText = L"Encoding audio";
  u.progress = 5;
  live.Show(queue, 0);
  EXPECT_EQ(terminal.out.size(), 1 + 79u);  // carriage return, then exactly one line's width
  EXPECT_EQ(terminal.out.rfind("\r[1/2] clip.avi (fast) Encoding audio", 0), 0u) << terminal.out;
  EXPECT_NE(terminal.out.find("[#-------------------] 5%"), std::string::npos) << terminal.out;
  u.state = kPending;
}

// A log that cannot be written is said once, on the error stream; a live line is ended
// first so the warning stands on a line of its own.
TEST(ProgressView, ALogFailureIsWarnedOnce) {
  const Preset preset = n_test::TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  Captured output;
  ProgressView live(output, true, 40);
  Task& t = TaskQueueTestAccess::MutableTaskAt(queue, 0);
  t.state = kProcessing;
  t.statusText = L"Preparing";
  t.logPath = L"/v/clip_fast.log.txt";
  live.Show(queue, 0);
  EXPECT_EQ(output.err, "");
  t.logFailed = 1;
  t.logError = ENOSPC;
  live.Show(queue, 0);
  live.Show(queue, 0);
  EXPECT_EQ(output.err, "kivo-encoder: warning: cannot write the log /v/clip_fast.log.txt: " +
                            n_system::ToUtf8(n_system::SystemErrorText(ENOSPC)) + "\n");
  EXPECT_NE(output.out.find("0%\n\r[1/1]"), std::string::npos) << output.out;
  t.state = kPending;
}

}  // namespace
}  // namespace n_pov
