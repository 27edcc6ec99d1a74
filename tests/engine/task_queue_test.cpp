// Task creation, the queue's cursor rules, pause/resume/abort without tools, and the log a
// task writes when its first stage rejects it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/task_queue.h"
#include "engine/task_queue_test_access.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/presets.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

// One path given to MakeTask with the separator it should be read by, and what the task should
// hold afterwards: whether the path is refused, the folder part with its trailing separator, the
// stem plus the preset's suffix, and the source kind as a number (in these cases 1 for AVI, 2 for
// AviSynth scripts, 3 for the media extensions, 0 when the name has no source extension).
struct t_CreationCase {
  const wchar_t* path;
  wchar_t separator;
  bool invalid;
  const wchar_t* folder;
  const wchar_t* outputName;
  std::uint8_t kind;
};

// With '\\' a valid path needs a separator at index 2 or later, and with '/' it must begin with
// '/'. A refused path still gets its kind, but its folder, output name and log path stay empty.
// Only the last dot splits off the extension, so "a.b.webm" keeps "a.b" as its stem.
TEST(TaskCreation, FolderStemKindAndLogPathByPlatformRule) {
  const Preset preset = n_test::t_TestPreset(L"normal").Suffix(L"_normal");
  const t_CreationCase cases[] = {
      {L"D:\\v\\clip.avi", L'\\', false, L"D:\\v\\", L"clip_normal", 1},
      {L"D:\\Holiday.AvI", L'\\', false, L"D:\\", L"Holiday_normal", 1},
      {L"D:\\s\\x.avs", L'\\', false, L"D:\\s\\", L"x_normal", 2},
      {L"x.avi", L'\\', true, L"", L"", 1},    // no folder part
      {L"D:\\v\\", L'\\', true, L"", L"", 0},  // ends in the separator: no source name
      {L"\\a.avi", L'\\', true, L"", L"", 1},  // separator before index 2
      {L"/home/u/clip.avi", L'/', false, L"/home/u/", L"clip_normal", 1},
      {L"/clip.avs", L'/', false, L"/", L"clip_normal", 2},
      {L"rel/clip.avi", L'/', true, L"", L"", 1},  // not absolute
      {L"/home/u/", L'/', true, L"", L"", 0},
      {L"/a.b/clip.avi", L'/', false, L"/a.b/", L"clip_normal", 1},
      {L"/v/phone.MOV", L'/', false, L"/v/", L"phone_normal", 3},
      {L"/v/a.b.webm", L'/', false, L"/v/", L"a.b_normal", 3},
  };
  for (const t_CreationCase& c : cases) {
    SCOPED_TRACE(n_system::ToUtf8(c.path));
    const Task task = MakeTask(&preset, c.path, true, c.separator);
    EXPECT_EQ(task.pathInvalid, c.invalid ? 1 : 0);
    EXPECT_EQ(task.sourceFolder, c.folder);
    EXPECT_EQ(task.outputName, c.outputName);
    // The log path is folder, then output name, then ".log.txt": "D:\\v\\" + "clip_normal" gives
    // "D:\\v\\clip_normal.log.txt".
    EXPECT_EQ(task.logPath,
              c.invalid ? std::wstring() : std::wstring(c.folder) + c.outputName + L".log.txt");
    EXPECT_EQ(task.sourceKind, c.kind);
    EXPECT_EQ(task.state, kPending);
    EXPECT_EQ(task.sourcePath, c.path);
  }
}

// The copy keeps what names the task (preset pointer, source, output name, log path) and drops
// everything a run left behind.
TEST(TaskCreation, RequeuedCopyStartsOver) {
  const Preset preset = n_test::t_TestPreset(L"normal");
  Task done = MakeTask(&preset, L"/v/clip.avi", true, L'/');
  done.state = kDone;
  done.progress = 100;
  done.statusText = L"x";
  done.resultPath = L"/v/clip_normal.mp4";
  done.startTime = 5;
  done.finishTime = 6;
  done.logRequested = 1;
  const Task copy = RequeuedCopy(done);
  EXPECT_EQ(copy.preset, &preset);
  EXPECT_EQ(copy.sourcePath, done.sourcePath);
  EXPECT_EQ(copy.outputName, done.outputName);
  EXPECT_EQ(copy.logPath, done.logPath);
  EXPECT_EQ(copy.state, kPending);
  EXPECT_EQ(copy.progress, 0);
  EXPECT_TRUE(copy.statusText.empty());
  EXPECT_TRUE(copy.resultPath.empty());
  // One sum stands for three checks, each of which should be back at zero.
  EXPECT_EQ(copy.startTime + copy.finishTime + copy.logRequested, 0);
}

// A queue whose first `finished` tasks have run (they fail at once: their sources do not
// exist, so no tool is ever started) and `count` tasks in all.
class QueueTest : public ::testing::Test {
 protected:
  // Each source is missing<i>.avi inside a fresh scratch folder, so it never exists and each Tick
  // ends one task in an error without starting a tool. After `finished` ticks the cursor must rest
  // on the first pending task, or at -1 once every task has run.
  void Fill(TaskQueue& queue, int count, int finished) {
    for (int i = 0; i < count; ++i) {
      queue.AddTask(&preset_, folder_.File(L"missing" + std::to_wstring(i) + L".avi"));
    }
    for (int i = 0; i < finished; ++i) queue.Tick();
    ASSERT_EQ(queue.CursorIndex(), count == finished ? -1 : finished);
  }
  // Fill gives every task its own source path, so the path tells tasks apart across moves and
  // removals.
  std::wstring NameAt(const TaskQueue& queue, int i) { return queue.TaskAt(i).sourcePath; }

  n_test::t_ScratchFolder folder_;
  Preset preset_ = n_test::t_TestPreset(L"p");
  Preset second_ = n_test::t_TestPreset(L"q");
};

// The two tasks share a source path but stay separate entries, each with its own preset.
TEST_F(QueueTest, AppendingToAnIdleQueueStartsAtTheFirstNewTask) {
  TaskQueue queue(false);
  EXPECT_EQ(queue.CursorIndex(), -1);
  EXPECT_FALSE(queue.IsValidIndex(0));
  EXPECT_FALSE(queue.IsValidIndex(-1));
  queue.AddTask(&preset_, L"/v/a.avi");
  queue.AddTask(&second_, L"/v/a.avi");
  EXPECT_EQ(queue.CursorIndex(), 0);
  EXPECT_EQ(queue.TaskAt(0).preset, &preset_);
  EXPECT_EQ(queue.TaskAt(1).preset, &second_);
  EXPECT_TRUE(queue.IsIdle());
  EXPECT_EQ(queue.ActiveIndex(), -1);
}

TEST_F(QueueTest, AppendingWhileATaskRunsKeepsTheCursor) {
  TaskQueue queue(false);
  Fill(queue, 3, 1);
  // Marking task 1 as processing through the test access makes the queue count it as running,
  // though no tool was started.
  t_TaskQueueTestAccess::MutableTaskAt(queue, 1).state = kProcessing;  // as StartTask leaves it
  EXPECT_TRUE(queue.IsActive());
  EXPECT_EQ(queue.ActiveIndex(), 1);
  // The cursor is held as an index, so it still points at task 1 after the storage has grown.
  for (int i = 0; i < 20; ++i) queue.AddTask(&preset_, L"/v/b.avi");  // reallocates
  EXPECT_EQ(queue.CursorIndex(), 1);
  // Put back to pending so the queue is not destroyed with a task marked as processing.
  t_TaskQueueTestAccess::MutableTaskAt(queue, 1).state = kPending;
}

TEST_F(QueueTest, RemoveRangeMovesTheCursorByTheRules) {
  struct t_Case {
    int first, last, cursorAfter;
  };
  // Each queue holds 10 tasks with the cursor at 5, and the range is [first, last), as the count
  // check below shows. {1,3} drops two tasks ahead of it, so the cursor moves to 3. {4,8} covers
  // it, so it lands at 4 on the old task 8. {6,8} lies behind it, so it stays at 5. {5,6} removes
  // the cursor's own task, so the old task 6 slides into 5. {2,2} is empty and changes nothing.
  // {0,10} empties the queue, giving -1.
  const t_Case cases[] = {{1, 3, 3}, {4, 8, 4}, {6, 8, 5}, {5, 6, 5}, {2, 2, 5}, {0, 10, -1}};
  for (const t_Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    TaskQueue queue(false);
    Fill(queue, 10, 5);
    std::vector<std::wstring> names;
    for (int i = 0; i < 10; ++i) names.push_back(NameAt(queue, i));
    queue.RemoveRange(c.first, c.last);
    EXPECT_EQ(queue.TaskCount(), 10 - (c.last - c.first));
    EXPECT_EQ(queue.CursorIndex(), c.cursorAfter);
    // Inside the range: the task that followed it; elsewhere: the same task as before.
    const int c0 = 5;
    if (c.cursorAfter != -1) {
      EXPECT_EQ(NameAt(queue, c.cursorAfter), names[c0 >= c.first && c0 < c.last ? c.last : c0]);
    }
  }
}

// Once every task has run the cursor is -1, and removing finished tasks does not bring it back.
TEST_F(QueueTest, RemoveRangeOfAnIdleQueueLeavesTheCursorAtTheEnd) {
  TaskQueue queue(false);
  Fill(queue, 4, 4);
  queue.RemoveRange(1, 3);
  EXPECT_EQ(queue.TaskCount(), 2);
  EXPECT_EQ(queue.CursorIndex(), -1);
}

// Four tasks have run, so the cursor is at 4. Move(7, 4) shifts tasks 4..6 up by one, which puts
// the moved task under the cursor so it runs next and pushes the displaced task to 5. Move(4, 8)
// turns the same rotation the other way.
TEST_F(QueueTest, MoveRotatesAPendingTaskIntoPlaceAndItRunsNext) {
  TaskQueue queue(false);
  Fill(queue, 9, 4);
  const std::wstring moved = NameAt(queue, 7);
  const std::wstring displaced = NameAt(queue, 4);
  queue.Move(7, 4);
  EXPECT_EQ(queue.CursorIndex(), 4);
  EXPECT_EQ(NameAt(queue, 4), moved);
  EXPECT_EQ(NameAt(queue, 5), displaced);
  queue.Move(4, 8);  // and back down to the end
  EXPECT_EQ(NameAt(queue, 8), moved);
  EXPECT_EQ(NameAt(queue, 4), displaced);
  EXPECT_EQ(queue.TaskCount(), 9);
}

// Requeue appends a fresh copy at index 2 and points the cursor at it. Its source is still
// missing, so the next Tick fails the copy as well and the cursor goes back to -1.
TEST_F(QueueTest, RequeueOfAFinishedTaskInAnIdleQueueRunsTheCopyNext) {
  TaskQueue queue(false);
  Fill(queue, 2, 2);
  ASSERT_EQ(queue.TaskAt(0).state, kError);
  queue.Requeue(0);
  EXPECT_EQ(queue.TaskCount(), 3);
  EXPECT_EQ(queue.CursorIndex(), 2);
  EXPECT_EQ(queue.TaskAt(2).state, kPending);
  EXPECT_EQ(queue.TaskAt(0).state, kError);  // the original keeps its own state
  queue.Tick();
  EXPECT_EQ(queue.TaskAt(2).state, kError);
  EXPECT_EQ(queue.CursorIndex(), -1);
}

// With nothing running, Pause and Resume change no task state and do not move the cursor.
TEST_F(QueueTest, PauseAndResumeWithoutAnActiveTaskOnlyFlipTheFlag) {
  TaskQueue queue(false);
  Fill(queue, 2, 0);
  queue.Pause();
  EXPECT_TRUE(queue.IsPaused());
  EXPECT_EQ(queue.TaskAt(0).state, kPending);
  EXPECT_EQ(queue.CursorIndex(), 0);
  queue.Resume();
  EXPECT_FALSE(queue.IsPaused());
  EXPECT_EQ(queue.TaskAt(0).state, kPending);
  queue.Abort();  // nothing active: nothing to end
  EXPECT_EQ(queue.CursorIndex(), 0);
}

// The error code and status text one first-stage check should leave on its task.
struct t_FirstStageCase {
  const char* name;
  std::uint32_t code;
  const wchar_t* status;
};

// The queue is built with false, and its tasks never request a log (compare the test below, which
// uses true). Each Tick rejects the task at the cursor, so three ticks finish all three tasks.
TEST_F(QueueTest, FirstStageChecksRunInOrder) {
  TaskQueue queue(false);
  queue.AddTask(&preset_, L"x.avi");                      // no folder part
  queue.AddTask(&preset_, folder_.File(L"missing.avs"));  // does not exist
  queue.AddTask(&preset_, L"y.avs");
  // "y.avs" also lacks a folder part, yet it must report the kind error (code 4) rather than the
  // path error (code 2).
  t_TaskQueueTestAccess::MutableTaskAt(queue, 2).sourceKind =
      kSourceKindUnset;  // kind is checked before the path
  const t_FirstStageCase expected[] = {{"path", 2, L"source file path is not correct"},
                                       {"missing", 3, L"source file does not exist"},
                                       {"kind", 4, L"source file type is not supported"}};
  for (int i = 0; i < 3; ++i) {
    queue.Tick();
    SCOPED_TRACE(expected[i].name);
    const Task& t = queue.TaskAt(i);
    EXPECT_EQ(t.state, kError);
    EXPECT_EQ(t.errorCode, expected[i].code);
    EXPECT_EQ(t.statusText, expected[i].status);  // detail 0: no bracket
    EXPECT_NE(t.startTime, 0);
    EXPECT_GE(t.finishTime, t.startTime);
    EXPECT_EQ(t.logRequested, 0);
  }
  EXPECT_EQ(queue.CursorIndex(), -1);
}

TEST_F(QueueTest, LogOfARejectedTaskIsUtf16WithStampsAndTheFixedMessages) {
  Preset preset = n_test::t_TestPreset(L"fast \u00e9t\u00e9")
                      .Suffix(L"_fast")
                      .Encoder(kEncoderX264_8, 8)
                      .Video(L" --preset ultrafast");
  // Each preset field set here appears as its own line in the log header; for example, 640 and 480
  // become "resolution cap 640x480".
  preset.audioCmd = L" -q 0.5";
  preset.maxWidth = 640;
  preset.maxHeight = 480;
  preset.resizeMethod = t_ResizeMethod::kLanczos;
  preset.baseBitrate = 1500;
  preset.maxBitrate = 3500;
  preset.passCount = 2;
  // Built with true, the queue has the rejected task request its log, which is written next to the
  // source as "gone_fast.log.txt".
  TaskQueue queue(true);
  queue.AddTask(&preset, folder_.File(L"gone.avi"));
  queue.Tick();
  ASSERT_EQ(queue.TaskAt(0).logRequested, 1);
  const std::string bytes = n_test::ReadBytes(folder_.Path() / "gone_fast.log.txt");
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.size() % 2, 0u);
  EXPECT_NE(bytes.substr(0, 2), std::string("\xFF\xFE"));  // no byte-order mark
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // The log is UTF-16 little-endian: the low byte comes first, so the bytes 0x41 0x00 decode to
    // L'A'.
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  // A stamp is a date and a time made of digits, followed by one space.
  const std::wstring stamp = LR"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} )";
  // The expected text is a regular expression, so literal dots and backslashes are escaped, the
  // source's folder matches any text ending in '/' or '\\', and every line ends in CR LF.
  std::wstring expected =
      stamp +
      L"starting new task\r\nusing \"fast \u00e9t\u00e9\" preset:\r\n\taudio cmd \" -q 0\\.5\"\r\n"
      L"\tvideo cmd \" --preset ultrafast\"\r\n\tbit depth 8\r\n\tpass count 2\r\n\tcolorspace "
      L"\"YCbCr\"\r\n"
      L"\tsubsampling \"4:2:0\"\r\n\tcolorspace conversion standard \"auto\"\r\n\tcolorspace range "
      L"\"TV\"\r\n"
      L"\tresolution cap 640x480\r\n\tresize method \"lanczos\"\r\n\tbase bitrate "
      L"1500\r\n\tbitrate cap 3500\r\n"
      L"using \"[^\"]+[/\\\\]gone\\.avi\" source file\r\n" +
      stamp + L"task failed: source file does not exist, error #0\r\n" + stamp +
      L"performing cleanup\\.\\.\\.\r\ndone with cleanup\r\n";
  // regex_match must cover the whole text, so a log with any extra line fails the test.
  EXPECT_TRUE(std::regex_match(text, std::wregex(expected))) << n_system::ToUtf8(text);
}

}  // namespace
}  // namespace n_pov

namespace n_pov {
namespace {

// The first stage replaces a stale script link: a script that is itself named like the link
// is refused before anything is deleted (the pipeline tests cover a source inside the
// temporary folder).
TEST(FirstStage, NeverDeletesAScriptNamedLikeItsLink) {
  n_test::t_ScratchFolder folder;
  Preset preset;
  preset.name = L"p";
  preset.suffix = L"_p";
  // Write returns the wide path of the file it created.
  const std::wstring script = folder.Write(L"~kivo_encoder.tmp.avs", "Version()\n");
  TaskQueue queue(false);
  queue.AddTask(&preset, script);
  queue.Tick();
  EXPECT_EQ(queue.TaskAt(0).state, kError);
  // The refusal carries code 2, the same code the path check reports above, and the script is
  // still on disk afterwards.
  EXPECT_EQ(queue.TaskAt(0).errorCode, 2u);
  EXPECT_TRUE(std::filesystem::exists(n_test::PathOf(script)));
}

}  // namespace
}  // namespace n_pov
