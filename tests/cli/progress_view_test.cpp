// The console program's progress display: the live line on a terminal (whole stage text,
// speed and time left, measured with a clock the test moves), the plain lines written when
// the output is not a terminal, and the summary in both forms.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/progress_line.h"
#include "cli/progress_view.h"
#include "cli/summary_text.h"
#include "engine/task_queue_test_access.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/cli/captured_output.h"
#include "tests/support/presets.h"

namespace n_pov {
namespace {

using n_test::t_Captured;

TEST(ProgressView, PlainLinesOnStageOrTenthChangesAndOneFinalLine) {
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  queue.AddTask(&preset, L"/v/other.avi");
  t_Captured output;
  t_ProgressView view(output, false, 80);
  Task& t = t_TaskQueueTestAccess::MutableTaskAt(queue, 0);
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

  t_Captured terminal;
  t_ProgressView live(terminal, true, 80);
  Task& u = t_TaskQueueTestAccess::MutableTaskAt(queue, 0);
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
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  t_Captured output;
  t_ProgressView live(output, true, 40);
  Task& t = t_TaskQueueTestAccess::MutableTaskAt(queue, 0);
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
  EXPECT_NE(output.out.find(" \n\r[1/1]"), std::string::npos) << output.out;
  t.state = kPending;
}

// A pass is named from its first moment (the status text says "pass 1/2" only once the
// encoder has written a line), and the speed and time left appear once measured.
// Several tasks at once: one live line each, redrawn from the first; a task that ends takes
// the lines' place with its final line, and the others are drawn again below it. Plain output
// keeps a line per task and change.
TEST(ProgressView, OneLiveLinePerRunningTaskAndFinalLinesAboveThem) {
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/a.avi");
  queue.AddTask(&preset, L"/v/b.avi");
  Task& a = t_TaskQueueTestAccess::MutableTaskAt(queue, 0);
  Task& b = t_TaskQueueTestAccess::MutableTaskAt(queue, 1);
  a.state = b.state = kProcessing;
  a.statusText = L"Encoding audio";
  b.statusText = L"Preparing";

  t_Captured terminal;
  t_ProgressView live(terminal, true, 40);
  live.Show(queue, {0, 1});
  const std::string first = terminal.out;
  ASSERT_EQ(first.size(), 1 + 39 + 1 + 39) << first;  // "\r", a line, "\n", a line
  EXPECT_EQ(first.rfind("\r[1/2] a.avi (fast) Encoding audio", 0), 0u) << first;
  EXPECT_EQ(first.find("\n[2/2] b.avi (fast) Preparing"), 40u) << first;
  terminal.out.clear();
  live.Show(queue, {0, 1});
  EXPECT_EQ(terminal.out.rfind("\r\x1b[1A[1/2] a.avi", 0), 0u) << terminal.out;
  terminal.out.clear();
  a.state = kDone;
  a.resultPath = L"/v/a_fast.mp4";
  live.Show(queue, {0, 1});
  const std::string done = "\r\x1b[1A" +
                           FitWidth("[1/2] a.avi (fast) done: /v/a_fast.mp4 (0 bytes)", 39) +
                           "\n\x1b[J\r[2/2] b.avi (fast) Preparing";
  EXPECT_EQ(terminal.out.substr(0, done.size()), done) << terminal.out;
  EXPECT_EQ(terminal.out.size(), 1 + 4 + 39 + 1 + 3 + 1 + 39u);  // "\x1b[1A", "\x1b[J"
  terminal.out.clear();
  live.Show(queue, {1});  // one line left: rewritten in place
  EXPECT_EQ(terminal.out.rfind("\r[2/2] b.avi", 0), 0u) << terminal.out;

  a.state = kProcessing;
  t_Captured plain;
  t_ProgressView lines(plain, false, 80);
  lines.Show(queue, {0, 1});
  lines.Show(queue, {0, 1});  // nothing new for either
  b.statusText = L"Encoding audio";
  lines.Show(queue, {0, 1});
  EXPECT_EQ(plain.out,
            "[1/2] a.avi (fast) Encoding audio 0%\n"
            "[2/2] b.avi (fast) Preparing 0%\n"
            "[2/2] b.avi (fast) Encoding audio 0%\n");
  a.state = b.state = kPending;
}

TEST(ProgressView, LiveLineNamesThePassAndMeasuresIt) {
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  double now = 100;
  t_Captured output;
  t_ProgressView live(output, true, 100, [&now] { return now; });
  Task& t = t_TaskQueueTestAccess::MutableTaskAt(queue, 0);
  t.state = kProcessing;
  t_TaskStep pass;
  pass.kind = t_StepKind::kVideoPass;
  pass.passCount = 2;
  pass.frames = 250;
  pass.seconds = 10;
  pass.pass = 1;
  t.steps.planned = {pass, pass};
  t.steps.planned[1].pass = 2;
  t.steps.started = 1;
  t.statusText = L"Encoding video";
  t.progress = 9;
  live.Show(queue, 0);
  EXPECT_EQ(output.out, "\r" + std::string("[1/1] clip.avi (fast) Encoding video, pass 1/2 ") +
                            "[#-------------------] 9%" + std::string(27, ' '));
  output.out.clear();
  now = 105;
  t.steps.percent = 50;
  t.statusText = L"Encoding video, pass 1/2\n[50.0%] 125/250 frames, 25.00 fps";
  t.progress = 31;
  live.Show(queue, 0);
  // 125 frames in 5 s; 5 s more for this pass and 10 for the next at the same pace.
  EXPECT_EQ(
      output.out.rfind(
          "\r[1/1] clip.avi (fast) Encoding video, pass 1/2 | 25.0 fps | 0:15 left [######-", 0),
      0u)
      << output.out;
  output.out.clear();
  t.state = kDone;
  t.resultPath = L"/v/clip_fast.mp4";
  t.resultBytes = 1500000;
  t.resultFiles = 1;
  live.Show(queue, 0);
  EXPECT_EQ(output.out.rfind("\r[1/1] clip.avi (fast) done: /v/clip_fast.mp4 (1.50 MB)  ", 0), 0u)
      << output.out;
  now = 3825;
  EXPECT_DOUBLE_EQ(live.ElapsedSeconds(), 3725);
  t.state = kPending;
}

// A task done under a preset teaches the next one of that preset how its passes compare: here
// pass 2 ran at half pass 1's pace, so the next task's pass 2 is timed at twice pass 1's time.
TEST(ProgressView, TheNextTaskOfAPresetIsTimedByTheLast) {
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/one.avi");
  queue.AddTask(&preset, L"/v/two.avi");
  double now = 0;
  t_Captured output;
  t_ProgressView live(output, true, 100, [&now] { return now; });
  t_TaskStep pass;
  pass.kind = t_StepKind::kVideoPass;
  pass.passCount = 2;
  pass.frames = 250;
  pass.seconds = 10;
  pass.pass = 1;
  const struct {
    int index;
    double now;
    std::size_t started;
    int percent;
    TaskState state;
  } looks[] = {{0, 0, 1, 0, kProcessing},
               {0, 10, 2, 0, kProcessing},
               {0, 30, 2, 100, kDone},
               {1, 30, 1, 0, kProcessing},
               {1, 35, 1, 50, kProcessing}};
  for (const auto& look : looks) {
    Task& t = t_TaskQueueTestAccess::MutableTaskAt(queue, look.index);
    t.steps.planned = {pass, pass};
    t.steps.planned[1].pass = 2;
    t.steps.started = look.started;
    t.steps.percent = static_cast<std::uint8_t>(look.percent);
    t.state = look.state;
    now = look.now;
    output.out.clear();
    live.Show(queue, look.index);
  }
  // 5 s more for pass 1, then 20 s for pass 2.
  EXPECT_NE(output.out.find("Encoding video, pass 1/2 | 25.0 fps | 0:25 left"), std::string::npos)
      << output.out;
  for (int i = 0; i < 2; ++i) t_TaskQueueTestAccess::MutableTaskAt(queue, i).state = kPending;
}

// Scripts read the plain summary (the result path to the line's end, the counts last); only
// a terminal's summary adds each result's size and the batch's time.
TEST(ProgressView, SummaryAddsSizesAndTimeOnlyOnATerminal) {
  const Preset preset = n_test::t_TestPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, L"/v/clip.avi");
  queue.AddTask(&preset, L"/v/raw.avi");
  queue.AddTask(&preset, L"/v/bad.avi");
  const struct {
    int index;
    TaskState state;
    const wchar_t* result;
    std::uint64_t bytes;
    std::uint32_t files;
  } tasks[] = {{0, kDone, L"/v/clip_fast.mp4", 12345678, 1},
               {1, kDone, L"/v/raw_fast.0.264", 2500, 2},
               {2, kError, L"", 0, 0}};
  for (const auto& c : tasks) {
    Task& t = t_TaskQueueTestAccess::MutableTaskAt(queue, c.index);
    t.state = c.state;
    t.resultPath = c.result;
    t.resultBytes = c.bytes;
    t.resultFiles = c.files;
    if (c.state == kError) t.statusText = L"x264 returned an error ( 3 )";
  }
  EXPECT_EQ(SummaryText(queue, false),
            "\nsummary:\n"
            "  [1] /v/clip.avi (fast): /v/clip_fast.mp4\n"
            "  [2] /v/raw.avi (fast): /v/raw_fast.0.264\n"
            "  [3] /v/bad.avi (fast): failed: x264 returned an error ( 3 )\n"
            "2 done, 1 failed\n");
  t_TerminalSummary terminal;
  terminal.elapsedSeconds = 83.4;
  EXPECT_EQ(SummaryText(queue, false, &terminal),
            "\nsummary:\n"
            "  [1] /v/clip.avi (fast): /v/clip_fast.mp4 (12.3 MB)\n"
            "  [2] /v/raw.avi (fast): /v/raw_fast.0.264 (2 files, 2.50 kB)\n"
            "  [3] /v/bad.avi (fast): failed: x264 returned an error ( 3 )\n"
            "2 done, 1 failed in 1:23\n");
  for (const auto& c : tasks) t_TaskQueueTestAccess::MutableTaskAt(queue, c.index).state = kPending;
}

}  // namespace
}  // namespace n_pov
