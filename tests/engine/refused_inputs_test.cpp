// Tasks refused before anything runs: a second source writing the same results, and a log
// that another task holds open.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/task_queue.h"
#include "engine/task_queue_test_access.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/presets.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

struct t_ClashCase {
  const char* name;
  const wchar_t* otherPath;
  const Preset* otherPreset;
  TaskState otherState;
  bool foldsCase;  // both folders
  bool clashes;
};

TEST(ResultClash, SameStemFromAnotherSourceClashesUnlessThatTaskFailed) {
  const Preset fast = n_test::t_TestPreset(L"fast");
  const Preset other = n_test::t_TestPreset(L"other");
  const Preset sameSuffix = n_test::t_TestPreset(L"mkv").Suffix(L"_fast").Muxer(kNoMuxer);
  const t_ClashCase cases[] = {
      {"upper-case extension", L"/v/clip.AVI", &fast, kPending, false, true},
      {"script of the same stem", L"/v/clip.avs", &fast, kPending, false, true},
      {"same source again", L"/v/clip.avi", &fast, kPending, false, false},
      {"same source, other preset", L"/v/clip.avi", &other, kPending, false, false},
      {"other suffix", L"/v/clip.avs", &other, kPending, false, false},
      {"other container, same suffix", L"/v/clip.avs", &sameSuffix, kPending, false, true},
      {"other folder", L"/w/clip.avs", &fast, kPending, false, false},
      {"running", L"/v/clip.avs", &fast, kProcessing, false, true},
      {"paused", L"/v/clip.avs", &fast, kPaused, false, true},
      {"done: its result would be overwritten", L"/v/clip.avs", &fast, kDone, false, true},
      {"failed: wrote nothing", L"/v/clip.avs", &fast, kError, false, false},
      {"letter case, case-sensitive folder", L"/v/Clip.avs", &fast, kPending, false, false},
      {"letter case, folding folder", L"/v/Clip.avs", &fast, kPending, true, true},
      {"same source by another case, folding", L"/v/CLIP.AVI", &fast, kPending, true, false},
      {"non-ASCII letter case, folding", L"/v/\u00c9t\u00e9.avs", &fast, kPending, true, true},
  };
  for (const t_ClashCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Task> tasks = {MakeTask(&other, L"/v/unrelated.avi", true, L'/'),
                               MakeTask(c.otherPreset, c.otherPath, true, L'/')};
    tasks[1].state = c.otherState;
    const std::wstring path = std::wstring(c.otherPath).find(L"\u00c9") != std::wstring::npos
                                  ? L"/v/\u00e9T\u00c9.avi"
                                  : L"/v/clip.avi";
    Task task = MakeTask(&fast, path, true, L'/');
    task.foldsCase = c.foldsCase ? 1 : 0;
    tasks[1].foldsCase = task.foldsCase;
    EXPECT_EQ(ClashingTask(tasks, task), c.clashes ? &tasks[1] : nullptr);
  }
}

struct t_ReplacedCase {
  const char* name;
  const wchar_t* path;  // the new task's source
  const Preset* preset;
  const wchar_t* queued;  // a source already in the queue
  bool foldsCase;
  int replaced;  // -1: nothing, 0: its own source, 1: the queued task's
};

// Several tasks at once: two that would write under the same names, or read their scripts
// through the same link, wait for each other.
TEST(RunTogether, TasksSharingResultNamesOrAScriptLinkWaitForEachOther) {
  const Preset fast = n_test::t_TestPreset(L"fast");
  const Preset other = n_test::t_TestPreset(L"other");
  const struct {
    const char* name;
    const wchar_t* first;
    const Preset* firstPreset;
    const wchar_t* second;
    const Preset* secondPreset;
    bool foldsCase;
    bool together;
  } cases[] = {
      {"same source and preset", L"/v/clip.avi", &fast, L"/v/clip.avi", &fast, false, false},
      {"same source, other preset", L"/v/clip.avi", &fast, L"/v/clip.avi", &other, false, true},
      {"other sources", L"/v/a.avi", &fast, L"/v/b.avi", &fast, false, true},
      {"same name in another case, folding", L"/v/clip.avi", &fast, L"/v/CLIP.avi", &fast, true,
       false},
      {"same name in another case", L"/v/clip.avi", &fast, L"/v/CLIP.avi", &fast, false, true},
      {"two scripts of one folder", L"/v/a.avs", &fast, L"/v/b.avs", &other, false, false},
      {"one script under two presets", L"/v/a.avs", &fast, L"/v/a.avs", &other, false, false},
      {"scripts of two folders", L"/v/a.avs", &fast, L"/w/b.avs", &fast, false, true},
      {"a script beside a media file", L"/v/a.avs", &fast, L"/v/b.mkv", &fast, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Task first = MakeTask(c.firstPreset, c.first, true, L'/');
    Task second = MakeTask(c.secondPreset, c.second, true, L'/');
    first.foldsCase = second.foldsCase = c.foldsCase;
    EXPECT_EQ(CanRunTogether(first, second), c.together);
    EXPECT_EQ(CanRunTogether(second, first), c.together);
  }
}

TEST(ReplacedSource, AResultNeverTakesTheNameOfASourceOfTheQueue) {
  const Preset fast = n_test::t_TestPreset(L"fast");
  const Preset bare = n_test::t_TestPreset(L"bare").Suffix(L"");
  const Preset raw = n_test::t_TestPreset(L"raw").Suffix(L"").Muxer(kNoMuxer);
  const t_ReplacedCase cases[] = {
      {"its own source", L"/v/clip.mp4", &bare, L"/v/other.avi", false, 0},
      {"its own source, other case, folding", L"/v/clip.MP4", &bare, L"/v/o.avi", true, 0},
      {"its own source, other case, case-sensitive", L"/v/clip.MP4", &bare, L"/v/o.avi", false, -1},
      {"an AVI source with no suffix", L"/v/clip.avi", &bare, L"/v/other.avi", false, -1},
      {"a queued source named as its result", L"/v/clip.avi", &fast, L"/v/clip_fast.mp4", false, 1},
      {"the same, folding", L"/v/clip.avi", &fast, L"/v/CLIP_FAST.mp4", true, 1},
      {"the same, case-sensitive", L"/v/clip.avi", &fast, L"/v/CLIP_FAST.mp4", false, -1},
      {"another folder", L"/v/clip.avi", &fast, L"/w/clip_fast.mp4", false, -1},
      {"raw streams never have a source's name", L"/v/clip.mp4", &raw, L"/v/clip.mp4", false, -1},
  };
  for (const t_ReplacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Task> tasks = {MakeTask(&fast, c.queued, true, L'/')};
    tasks[0].state = kDone;  // whatever its state, its source is a user's file
    Task task = MakeTask(c.preset, c.path, true, L'/');
    task.foldsCase = c.foldsCase ? 1 : 0;
    tasks[0].foldsCase = task.foldsCase;
    const Task* expected = c.replaced < 0 ? nullptr : c.replaced == 0 ? &task : &tasks[0];
    EXPECT_EQ(ReplacedSourceTask(tasks, task), expected);
  }
}

class RefusedTaskTest : public ::testing::Test {
 protected:
  n_test::t_ScratchFolder folder_;
  Preset fast_ = n_test::t_TestPreset(L"fast");
  Preset other_ = n_test::t_TestPreset(L"other");
};

// The sources do not exist, so the tasks that do run fail at their first stage, without tools.
TEST_F(RefusedTaskTest, AClashingTaskFailsAsItIsAddedAndTheCursorPassesOverIt) {
  TaskQueue queue(false);
  const std::wstring first = folder_.File(L"clip.avi");
  queue.AddTask(&fast_, first);
  queue.AddTask(&fast_, first);  // the same source twice runs twice, as before
  queue.AddTask(&fast_, folder_.File(L"clip.avs"));
  queue.AddTask(&other_, folder_.File(L"clip.avs"));  // another result name: runs
  ASSERT_EQ(queue.TaskCount(), 4);
  EXPECT_EQ(queue.TaskAt(1).state, kPending);
  const Task& refused = queue.TaskAt(2);
  EXPECT_EQ(refused.state, kError);
  EXPECT_EQ(refused.errorCode, kErrorResultClash);
  EXPECT_EQ(refused.statusText, L"another source of the queue writes the same result: " + first);
  EXPECT_NE(refused.finishTime, 0);
  EXPECT_EQ(refused.logRequested, 0);
  EXPECT_EQ(queue.TaskAt(3).state, kPending);
  EXPECT_EQ(queue.CursorIndex(), 0);

  // Restarting the refused task refuses it again while the other source's task is listed;
  // restarting that one is the same source and runs.
  queue.Requeue(2);
  EXPECT_EQ(queue.TaskAt(4).errorCode, kErrorResultClash);
  queue.Requeue(0);
  EXPECT_EQ(queue.TaskAt(5).state, kPending);

  queue.Tick();
  queue.Tick();
  EXPECT_EQ(queue.CursorIndex(), 3);  // past the refused task, which never started
  EXPECT_EQ(queue.TaskAt(2).startTime, queue.TaskAt(2).finishTime);
  queue.Tick();
  EXPECT_EQ(queue.CursorIndex(), 5);
  EXPECT_EQ(queue.TaskAt(3).errorCode, kErrorSourceMissing);
  queue.Tick();
  EXPECT_EQ(queue.CursorIndex(), -1);
  EXPECT_EQ(queue.TaskAt(2).errorCode, kErrorResultClash);
}

TEST_F(RefusedTaskTest, TheCursorNeverRestsOnARefusedTask) {
  TaskQueue queue(false);
  queue.AddTask(&fast_, folder_.File(L"a.avi"));
  queue.AddTask(&fast_, folder_.File(L"a.avs"));  // refused
  queue.AddTask(&fast_, folder_.File(L"b.avi"));
  queue.AddTask(&fast_, folder_.File(L"c.avi"));
  ASSERT_EQ(queue.TaskAt(1).state, kError);
  queue.Move(0, 3);  // the refused task comes under the cursor
  EXPECT_EQ(queue.CursorIndex(), 1);
  EXPECT_EQ(queue.TaskAt(1).sourcePath, folder_.File(L"b.avi"));
  queue.Move(3, 1);  // [refused, a, b, c]
  queue.Move(2, 1);  // [refused, b, a, c]
  queue.RemoveRange(1, 2);
  EXPECT_EQ(queue.CursorIndex(), 1);
  EXPECT_EQ(queue.TaskAt(1).sourcePath, folder_.File(L"a.avi"));
  queue.AddTask(&fast_, folder_.File(L"c.avs"));  // [refused, a, c, refused]
  ASSERT_EQ(queue.TaskAt(3).state, kError);
  queue.RemoveRange(1, 3);  // the cursor's task goes, and a refused one comes under the cursor
  EXPECT_EQ(queue.CursorIndex(), -1);
  EXPECT_TRUE(queue.IsIdle());

  // Into an idle queue a refused task comes in finished: the cursor stays past the end.
  TaskQueue idle(false);
  idle.AddTask(&fast_, folder_.File(L"d.avi"));
  idle.Tick();
  t_TaskQueueTestAccess::MutableTaskAt(idle, 0).state = kDone;  // as if it had encoded
  ASSERT_EQ(idle.CursorIndex(), -1);
  idle.AddTask(&fast_, folder_.File(L"d.avs"));
  EXPECT_EQ(idle.TaskAt(1).errorCode, kErrorResultClash);
  EXPECT_EQ(idle.CursorIndex(), -1);
  EXPECT_TRUE(idle.IsIdle());
}

// Whichever comes first, the task whose result has a queued source's name is the one refused,
// as long as it has not started; the source itself is encoded.
TEST_F(RefusedTaskTest, ATaskWhoseResultWouldReplaceASourceIsRefused) {
  const std::wstring avi = folder_.File(L"clip.avi");
  const std::wstring result = folder_.File(L"clip_fast.mp4");
  const std::wstring replaced = L"the result would replace a source of the queue: ";
  TaskQueue queue(false);
  queue.AddTask(&fast_, avi);
  queue.AddTask(&other_, avi);
  queue.AddTask(&fast_, result);  // named directly: the first task's result, kept as a source
  ASSERT_EQ(queue.TaskCount(), 3);
  EXPECT_EQ(queue.TaskAt(0).state, kError);
  EXPECT_EQ(queue.TaskAt(0).errorCode, kErrorResultReplacesSource);
  EXPECT_EQ(queue.TaskAt(0).statusText, replaced + result);
  EXPECT_NE(queue.TaskAt(0).finishTime, 0);
  EXPECT_EQ(queue.TaskAt(1).state, kPending);  // "clip_other.mp4" replaces nothing
  EXPECT_EQ(queue.TaskAt(2).state, kPending);
  EXPECT_EQ(queue.CursorIndex(), 1);

  // The other way round: the source first, then the task that would replace it.
  queue.AddTask(&fast_, folder_.File(L"b_fast.mp4"));
  queue.AddTask(&fast_, folder_.File(L"b.avs"));
  EXPECT_EQ(queue.TaskAt(3).state, kPending);
  EXPECT_EQ(queue.TaskAt(4).errorCode, kErrorResultReplacesSource);
  EXPECT_EQ(queue.TaskAt(4).statusText, replaced + folder_.File(L"b_fast.mp4"));

  // A media source whose result would have its own name.
  const Preset bare = n_test::t_TestPreset(L"bare").Suffix(L"");
  queue.AddTask(&bare, folder_.File(L"c.mp4"));
  EXPECT_EQ(queue.TaskAt(5).statusText, replaced + folder_.File(L"c.mp4"));

  // A task that has run made its choice: a source added later under its result's name is
  // encoded, and the finished task keeps its own state.
  while (queue.CursorIndex() != -1) queue.Tick();
  EXPECT_EQ(queue.TaskAt(1).errorCode, kErrorSourceMissing);
  queue.AddTask(&fast_, folder_.File(L"clip_other.mp4"));
  EXPECT_EQ(queue.TaskAt(1).errorCode, kErrorSourceMissing);
  EXPECT_EQ(queue.TaskAt(6).state, kPending);
}

TEST_F(RefusedTaskTest, ALogAnotherTaskHoldsOpenIsNeitherEmptiedNorWritten) {
  const std::wstring log = folder_.File(L"clip_fast.log.txt");
  std::FILE* held = n_system::OpenExclusiveForWrite(log);
  ASSERT_NE(held, nullptr);
  const std::string written = "the first task's log";
  std::fwrite(written.data(), 1, written.size(), held);
  std::fflush(held);

  TaskQueue queue(true);
  queue.AddTask(&fast_, folder_.File(L"clip.avi"));
  queue.Tick();
  const Task& t = queue.TaskAt(0);
  EXPECT_EQ(t.state, kError);
  EXPECT_EQ(t.errorCode, kErrorLogInUse);
  EXPECT_EQ(t.statusText, L"log file is in use by another task");
  EXPECT_EQ(t.logRequested, 0);
  EXPECT_EQ(queue.CursorIndex(), -1);
  std::fclose(held);
  EXPECT_EQ(n_test::ReadBytes(log), written);

  // Once the holder has closed it, the next task takes the log over as before.
  queue.Requeue(0);
  queue.Tick();
  EXPECT_EQ(queue.TaskAt(1).errorCode, kErrorSourceMissing);
  EXPECT_EQ(queue.TaskAt(1).logRequested, 1);
  EXPECT_EQ(n_test::ReadBytes(log).find(written), std::string::npos);
}

}  // namespace
}  // namespace n_pov
