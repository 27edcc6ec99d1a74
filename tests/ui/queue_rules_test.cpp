/*
 * Tests the decision functions behind the queue window. They cover which context popup a
 * right-click opens and which menu commands a drag and selection state allow. They also cover the
 * index range each removal command spans, where a dragged task may land and which drop effect is
 * reported. The rest cover the taskbar progress state, the timer step, the double-click action and
 * the mapping of control ids to actions and presets.
 */
#include "ui/queue_rules.h"

#include <gtest/gtest.h>

#include "engine/task.h"
#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(QueueRules, ContextMenuFollowsTheTaskState) {
  // ContextPopupFor takes the task count, the hit index and the hit task's state. It returns 0 for
  // pending, paused and processing tasks, 1 for done, 2 for error, 3 for empty area, and -1 when
  // the list is empty.
  EXPECT_EQ(ContextPopupFor(0, -1, kPending), -1) << "an empty list shows no menu";
  EXPECT_EQ(ContextPopupFor(3, -1, kPending), 3);
  EXPECT_EQ(ContextPopupFor(3, 3, kDone), 3) << "past the last task counts as empty area";
  EXPECT_EQ(ContextPopupFor(3, 0, kPending), 0);
  EXPECT_EQ(ContextPopupFor(3, 1, kPaused), 0);
  EXPECT_EQ(ContextPopupFor(3, 2, kProcessing), 0);
  EXPECT_EQ(ContextPopupFor(3, 0, kDone), 1);
  EXPECT_EQ(ContextPopupFor(3, 0, kError), 2);
  // Only the done and error popups (1 and 2) keep the clicked task. The active-task popup 0 and
  // the empty-area popup 3 do not.
  EXPECT_FALSE(PopupRemembersTask(0));
  EXPECT_TRUE(PopupRemembersTask(1));
  EXPECT_TRUE(PopupRemembersTask(2));
  EXPECT_FALSE(PopupRemembersTask(3));
}

TEST(QueueRules, CommandGuards) {
  // A context is (dragging, a task selected, that task's state). Playing the source needs only a
  // selection, even during a drag. Playing the result needs a done task, and the log is allowed
  // for an error task but not a processing one. Restart and every removal are refused during a
  // drag. Removing one task needs a selection, while removing finished or all tasks does not. Ids
  // that are not menu commands are refused.
  struct Case {
    unsigned id;
    CommandContext context;
    bool allowed;
  } cases[] = {
      {IDM_PLAY_SOURCE, {false, false, kPending}, false},
      {IDM_PLAY_SOURCE, {true, true, kProcessing}, true},  // opening is allowed while dragging
      {IDM_PLAY_RESULT, {false, true, kError}, false},
      {IDM_PLAY_RESULT, {false, true, kDone}, true},
      {IDM_OPEN_LOG, {false, true, kProcessing}, false},
      {IDM_OPEN_LOG, {false, true, kError}, true},
      {IDM_OPEN_FOLDER, {false, true, kPending}, true},
      {IDM_RESTART, {true, true, kError}, false},
      {IDM_RESTART, {false, true, kError}, true},
      {IDM_REMOVE, {false, false, kPending}, false},  // Delete with nothing selected
      {IDM_REMOVE, {true, true, kPending}, false},
      {IDM_REMOVE, {false, true, kPending}, true},
      {IDM_REMOVE_FINISHED, {false, false, kPending}, true},
      {IDM_REMOVE_FINISHED, {true, false, kPending}, false},
      {IDM_REMOVE_FOLLOWING, {false, false, kPending}, false},
      {IDM_REMOVE_ALL, {false, false, kPending}, true},
      {IDM_REMOVE_ALL, {true, true, kPending}, false},
      {IDC_ADD_VIDEO, {false, true, kPending}, false},  // not a menu command
  };
  for (const Case& c : cases) EXPECT_EQ(CommandAllowed(c.id, c.context), c.allowed) << c.id;
}

TEST(QueueRules, RemovalRanges) {
  struct Case {
    unsigned id;
    // Ranges are half-open, so removing the task at 4 gives 4..5. Removing finished tasks covers
    // everything before the cursor, or all nine when the cursor is -1. Removing following tasks
    // starts at the selection, and removing all spans the whole count whatever the cursor.
    int selected, cursor, count, first, last;
  } cases[] = {
      {IDM_REMOVE, 4, 2, 9, 4, 5},
      {IDM_REMOVE_FINISHED, -1, 2, 9, 0, 2},   // cursor on the third task: the first two
      {IDM_REMOVE_FINISHED, -1, -1, 9, 0, 9},  // cursor past the end: everything
      {IDM_REMOVE_FOLLOWING, 3, 0, 9, 3, 9},
      {IDM_REMOVE_ALL, -1, 5, 9, 0, 9},
  };
  for (const Case& c : cases) {
    TaskRange r = RemovalRange(c.id, c.selected, c.cursor, c.count);
    EXPECT_EQ(r.first, c.first) << c.id;
    EXPECT_EQ(r.last, c.last) << c.id;
  }
}

TEST(QueueRules, OnlyPendingTasksMoveOntoPendingTasks) {
  // The arguments are the hovered index, the dragged index, the dragged task's state and the
  // hovered task's state. The hovered index comes back only when both tasks are pending and the
  // hovered one is another row; otherwise the result is -1.
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kPending), 3);
  EXPECT_EQ(ReorderTarget(-1, 6, kPending, kPending), -1) << "empty area";
  EXPECT_EQ(ReorderTarget(6, 6, kPending, kPending), -1) << "onto itself";
  EXPECT_EQ(ReorderTarget(3, 6, kProcessing, kPending), -1) << "the dragged task has started";
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kProcessing), -1) << "the target has started";
  EXPECT_EQ(ReorderTarget(3, 6, kPending, kDone), -1);
  EXPECT_EQ(InsertMarkFlags(6, 3), 0u) << "moving up: mark before the target";
  EXPECT_EQ(InsertMarkFlags(1, 8), 1u) << "moving down: mark after the target";
}

TEST(QueueRules, DropsReportCopyNeverMove) {
  struct DropCase {
    bool accepted;
    std::uint32_t offered;  // DROPEFFECT_COPY 1, MOVE 2, LINK 4
    std::uint32_t reported;
  };
  // Only the copy bit is ever reported, and only for an accepted drop that offered it. An accepted
  // offer without copy reports 0, so the drag source is never told its data was moved.
  const DropCase cases[] = {
      {true, 1 | 2 | 4, 1},  {true, 1 | 2, 1}, {true, 1, 1},  {true, 2, 0}, {true, 2 | 4, 0},
      {false, 1 | 2 | 4, 0}, {false, 2, 0},    {false, 1, 0}, {true, 0, 0},
  };
  for (const DropCase& c : cases) {
    EXPECT_EQ(DropEffectFor(c.accepted, c.offered), c.reported) << c.accepted << " " << c.offered;
  }
}

TEST(QueueRules, TaskbarStateAndTimerSteps) {
  // The arguments are whether a task is active and whether it is paused. Pause changes the state
  // only while a task is active: 8 when paused, 2 otherwise, and 0 with no active task.
  EXPECT_EQ(TaskbarProgressState(false, false), 0);
  EXPECT_EQ(TaskbarProgressState(false, true), 0);
  EXPECT_EQ(TaskbarProgressState(true, false), 2);
  EXPECT_EQ(TaskbarProgressState(true, true), 8);
  // Same table as the main dialog's timer test, here through TimerStep.
  EXPECT_EQ(DecideTimerStep(true, true, true), TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, true, false), TimerStep::kWait);
  EXPECT_EQ(DecideTimerStep(true, false, false), TimerStep::kTick);
  EXPECT_EQ(DecideTimerStep(false, false, true), TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, true, true), TimerStep::kRunDry);
  EXPECT_EQ(DecideTimerStep(false, false, false), TimerStep::kNothing);
}

TEST(QueueRules, DoubleClicks) {
  // For a row, the third and fourth flags choose the action. With neither, a done task opens its
  // result and a processing task does nothing. The fourth alone opens the source, and both
  // together show the task in its folder. Off a row, only an empty list browses.
  EXPECT_EQ(DoubleClickAction(false, true, false, false, 0), DoubleClick::kBrowse);
  EXPECT_EQ(DoubleClickAction(true, false, false, false, kProcessing), DoubleClick::kNothing);
  EXPECT_EQ(DoubleClickAction(true, false, false, true, kProcessing), DoubleClick::kOpenSource);
  EXPECT_EQ(DoubleClickAction(true, false, true, true, kProcessing), DoubleClick::kShowInFolder);
  EXPECT_EQ(DoubleClickAction(true, false, false, false, kDone), DoubleClick::kOpenResult);
  EXPECT_EQ(DoubleClickAction(false, false, false, false, kDone), DoubleClick::kNothing);
}

TEST(QueueRules, ControlIds) {
  // Each of the five option ids maps to its action, and any other id, such as the group or the
  // logging control, gives nullopt.
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_NOTHING), AfterQueueAction::kNothing);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SOUND), AfterQueueAction::kPlaySound);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SLEEP), AfterQueueAction::kSleep);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_LOGOFF), AfterQueueAction::kLogOff);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SHUTDOWN), AfterQueueAction::kShutDown);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_GROUP), std::nullopt);
  EXPECT_EQ(AfterQueueActionFor(IDC_LOGGING), std::nullopt);
  // With seven presets, valid ids run from 1014 to 1020.
  EXPECT_EQ(PresetIndexFor(1014, 7), 0);
  EXPECT_EQ(PresetIndexFor(1020, 7), 6);
  EXPECT_EQ(PresetIndexFor(1021, 7), -1);
  EXPECT_EQ(PresetIndexFor(1013, 7), -1);
}

}  // namespace
}  // namespace n_pov
