// The main dialog's commands: its buttons, the preset boxes, the task menu's items and
// double clicks on the list.
#include "ui/win32/main_dialog_win.h"

#include "resources/resource_ids.h"
#include "ui/after_queue.h"
#include "ui/task_menu.h"
#include "ui/win32/shell_commands_win.h"

namespace n_pov {

void MainDialog::OnCommand(UINT code, UINT id, HWND control) {
  // Radio button ids are tested first. Choosing only records the action, and arming happens
  // elsewhere.
  if (const std::optional<t_AfterQueueAction> action = AfterQueueActionFor(id)) {
    afterQueue_.Choose(*action);
    return;
  }
  // Only a click toggles a preset. When the message carries no control handle, the box is looked
  // up by its index.
  int preset = presetBoxes_.IndexFor(id);
  if (preset >= 0) {
    if (code == BN_CLICKED) TogglePreset(preset, control ? control : presetBoxes_.Box(preset));
    return;
  }
  switch (id) {
    case IDC_LOGGING:
      // Logging can be switched only while the queue is idle.
      if (queue_.IsIdle()) queue_.SetLogging(!queue_.Logging());
      break;
    case IDC_ADD_VIDEO:
      if (!reorder_.Dragging() && code == BN_CLICKED) sources_.Browse(window_);
      break;
    case IDC_PAUSE:
      // THBN_CLICKED comes from the taskbar thumbnail button, which uses the IDC_PAUSE id.
      if (code == BN_CLICKED || code == THBN_CLICKED) TogglePause();
      break;
    // The Donate and About buttons go through the same handler as their system-menu items.
    case IDC_DONATE: systemMenu_.OnCommand(window_, list_.Window(), IDM_DONATE); break;
    case IDC_ABOUT: systemMenu_.OnCommand(window_, list_.Window(), IDM_ABOUT); break;
    default:
      // This relies on the task menu's ids forming one contiguous range from IDM_PLAY_SOURCE to
      // IDM_REMOVE_ALL.
      if (id >= IDM_PLAY_SOURCE && id <= IDM_REMOVE_ALL) OnMenuCommand(id);
      break;
  }
}

void MainDialog::OnMenuCommand(UINT id) {
  const int selected = list_.SelectedTask();
  t_CommandContext context;
  context.dragging = reorder_.Dragging();
  context.selectedValid = queue_.IsValidIndex(selected);
  context.selectedState = context.selectedValid ? queue_.TaskAt(selected).state : 0;
  if (!CommandAllowed(id, context)) return;
  switch (id) {
    case IDM_PLAY_SOURCE: ShellOpen(queue_.TaskAt(selected).sourcePath); break;
    case IDM_PLAY_RESULT: ShellOpen(queue_.TaskAt(selected).resultPath); break;
    case IDM_OPEN_LOG: ShellOpen(queue_.TaskAt(selected).logPath); break;
    case IDM_OPEN_FOLDER: ShowInFolder(queue_.TaskAt(selected)); break;
    case IDM_RESTART:
      queue_.Requeue(selected);
      list_.AppendRow();
      break;
    default: {
      t_TaskRange range = RemovalRange(id, selected, queue_.CursorIndex(), queue_.TaskCount());
      RemoveTasks(range.first, range.last);
      break;
    }
  }
}

void MainDialog::OnDoubleClick(int item) {
  const bool valid = queue_.IsValidIndex(item);
  const std::uint8_t state = valid ? queue_.TaskAt(item).state : 0;
  switch (DoubleClickAction(valid, item == -1, GetKeyState(VK_CONTROL) < 0,
                            GetKeyState(VK_MENU) < 0, state)) {
    case t_DoubleClick::kShowInFolder: ShowInFolder(queue_.TaskAt(item)); break;
    case t_DoubleClick::kOpenSource: ShellOpen(queue_.TaskAt(item).sourcePath); break;
    case t_DoubleClick::kOpenResult: ShellOpen(queue_.TaskAt(item).resultPath); break;
    case t_DoubleClick::kBrowse: sources_.Browse(window_); break;
    case t_DoubleClick::kNothing: break;
  }
}

void MainDialog::TogglePreset(int index, HWND box) {
  presetBoxes_.Toggle(index, box);
  // The Add button is enabled only while at least one preset is ticked.
  EnableWindow(addButton_, presetBoxes_.AnyChecked());
}

void MainDialog::RemoveTasks(int first, int last) {
  // An empty range does nothing. For example, "Remove finished" with the cursor at 0 gives [0, 0).
  if (first >= last) return;
  const int active = queue_.ActiveIndex();
  // The question is asked only when the range covers the active task. For example, active task 2
  // with range [0, 3).
  if (active != -1 && first <= active && active < last) {
    // If the user declines, no task is removed and the run goes on.
    if (!ConfirmAbort()) return;
    // The timer ran while the question was open: abort whatever is active now.
    if (queue_.IsActive()) queue_.Abort();
    // The run is treated as stopped by the user, so the after-queue action is disarmed and will
    // not fire.
    queueRunning_ = false;
    afterQueue_.Disarm();
    EnableWindow(loggingBox_, TRUE);
  }
  // The queue may have changed during the question; never remove past its end.
  if (last > queue_.TaskCount()) last = queue_.TaskCount();
  if (first < last) {
    // With redraw off, the deletions paint once. The list and the queue lose the same range, so
    // their indices stay matched.
    list_.SetRedraw(false);
    list_.DeleteRows(first, last);
    queue_.RemoveRange(first, last);
    list_.SetRedraw(true);
  }
  UpdateCaption();
  // The taskbar button then shows the queue's state after the removal.
  taskbar_.ShowQueueState(queue_.IsActive(), queue_.IsPaused());
}

}  // namespace n_pov
