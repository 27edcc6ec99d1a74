/*
 * Tests the task list's menu and mouse rules. ContextPopupFor picks a popup from the list size,
 * the hit row and the task state. CommandAllowed gates each menu command by drag, selection and
 * state. RemovalRange turns a removal command into a half-open index range, and DoubleClickAction
 * chooses what a double-click does.
 */
#include "ui/task_menu.h"

#include <gtest/gtest.h>

#include "engine/task.h"
#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(TaskMenu, ContextMenuFollowsTheTaskState) {
  // Popup 0 serves pending, paused and processing tasks, 1 done tasks, 2 failed tasks and 3 empty
  // area. -1 means there are no tasks at all.
  EXPECT_EQ(ContextPopupFor(0, -1, kPending), -1) << "an empty list shows no menu";
  EXPECT_EQ(ContextPopupFor(3, -1, kPending), 3);
  EXPECT_EQ(ContextPopupFor(3, 3, kDone), 3) << "past the last task counts as empty area";
  EXPECT_EQ(ContextPopupFor(3, 0, kPending), 0);
  EXPECT_EQ(ContextPopupFor(3, 1, kPaused), 0);
  EXPECT_EQ(ContextPopupFor(3, 2, kProcessing), 0);
  EXPECT_EQ(ContextPopupFor(3, 0, kDone), 1);
  EXPECT_EQ(ContextPopupFor(3, 0, kError), 2);
  // Only the popups for done and failed tasks keep the clicked task for the command that follows.
  EXPECT_FALSE(PopupRemembersTask(0));
  EXPECT_TRUE(PopupRemembersTask(1));
  EXPECT_TRUE(PopupRemembersTask(2));
  EXPECT_FALSE(PopupRemembersTask(3));
}

TEST(TaskMenu, CommandGuards) {
  // The context is (dragging, selected, state). A drag blocks restart and removals but not
  // opening. Removing a single task needs a selection, and a non-menu id is always refused in this
  // table.
  struct t_Case {
    unsigned id;
    t_CommandContext context;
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
  for (const t_Case& c : cases) EXPECT_EQ(CommandAllowed(c.id, c.context), c.allowed) << c.id;
}

TEST(TaskMenu, RemovalRanges) {
  struct t_Case {
    unsigned id;
    int selected, cursor, count, first, last;
  } cases[] = {
      {IDM_REMOVE, 4, 2, 9, 4, 5},
      {IDM_REMOVE_FINISHED, -1, 2, 9, 0, 2},   // cursor on the third task: the first two
      {IDM_REMOVE_FINISHED, -1, -1, 9, 0, 9},  // cursor past the end: everything
      {IDM_REMOVE_FOLLOWING, 3, 0, 9, 3, 9},
      {IDM_REMOVE_ALL, -1, 5, 9, 0, 9},
  };
  for (const t_Case& c : cases) {
    t_TaskRange r = RemovalRange(c.id, c.selected, c.cursor, c.count);
    EXPECT_EQ(r.first, c.first) << c.id;
    EXPECT_EQ(r.last, c.last) << c.id;
  }
}

TEST(TaskMenu, DoubleClicks) {
  // On a row with neither modifier flag, a done task opens its result and a processing task does
  // nothing. The fourth flag opens the source, and the third with it shows the file in its folder.
  EXPECT_EQ(DoubleClickAction(false, true, false, false, 0), t_DoubleClick::kBrowse);
  EXPECT_EQ(DoubleClickAction(true, false, false, false, kProcessing), t_DoubleClick::kNothing);
  EXPECT_EQ(DoubleClickAction(true, false, false, true, kProcessing), t_DoubleClick::kOpenSource);
  EXPECT_EQ(DoubleClickAction(true, false, true, true, kProcessing), t_DoubleClick::kShowInFolder);
  EXPECT_EQ(DoubleClickAction(true, false, false, false, kDone), t_DoubleClick::kOpenResult);
  EXPECT_EQ(DoubleClickAction(false, false, false, false, kDone), t_DoubleClick::kNothing);
}

}  // namespace
}  // namespace n_pov
