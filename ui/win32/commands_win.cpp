// The task context menu, its commands, double clicks, and opening files with the shell.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "resources/resource_ids.h"
#include "system/file.h"
#include "ui/queue_rules.h"
#include "ui/web_texts.h"

namespace n_pov {

void MainDialog::ShowContextMenu(int index, int x, int y) {
  // For an index that is no task, state 0 is passed, and the popup is then chosen by count and
  // index alone.
  int state = queue_.IsValidIndex(index) ? queue_.TaskAt(index).state : 0;
  int popup = ContextPopupFor(queue_.TaskCount(), index, static_cast<std::uint8_t>(state));
  if (popup < 0) return;
  // This must be set before tracking starts, because WM_INITMENUPOPUP arrives while the menu is
  // open and reads it to enable "Open log".
  if (PopupRemembersTask(popup)) menuTaskIndex_ = index;
  if (HMENU menu = LoadMenuW(g_instance, MAKEINTRESOURCEW(IDM_TASK_MENU))) {
    // The call blocks until the menu closes. The chosen item reaches window_ as WM_COMMAND.
    TrackPopupMenuEx(GetSubMenu(menu, popup), 0, x, y, window_, nullptr);
    DestroyMenu(menu);
  }
  // The reset keeps a later popup, such as the running-task one, from seeing this task.
  menuTaskIndex_ = -1;
}

void MainDialog::OnInitMenuPopup(HMENU menu) {
  // The system menu also sends this message. Its "Stay on top" check mirrors stayOnTop_.
  if (menu == GetSystemMenu(window_, FALSE)) {
    CheckMenuItem(menu, IDM_STAY_ON_TOP, MF_BYCOMMAND | (stayOnTop_ ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  if (menuTaskIndex_ != -1 && queue_.IsValidIndex(menuTaskIndex_)) {
    // "Open log" is enabled only for a task whose log was requested.
    bool logged = queue_.TaskAt(menuTaskIndex_).logRequested != 0;
    EnableMenuItem(menu, IDM_OPEN_LOG,
                   MF_BYCOMMAND | (logged ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
  }
}

void MainDialog::OnMenuCommand(UINT id) {
  const int selected = SelectedTask();
  CommandContext context;
  context.dragging = dragging_;
  context.selectedValid = queue_.IsValidIndex(selected);
  context.selectedState = context.selectedValid ? queue_.TaskAt(selected).state : 0;
  // Every case below that calls TaskAt requires selectedValid in CommandAllowed, so the index is
  // valid whenever the code gets there.
  if (!CommandAllowed(id, context)) return;
  switch (id) {
    case IDM_PLAY_SOURCE: ShellOpen(queue_.TaskAt(selected).sourcePath); break;
    case IDM_PLAY_RESULT: ShellOpen(queue_.TaskAt(selected).resultPath); break;
    case IDM_OPEN_LOG: ShellOpen(queue_.TaskAt(selected).logPath); break;
    case IDM_OPEN_FOLDER: ShowInFolder(queue_.TaskAt(selected)); break;
    case IDM_RESTART:
      queue_.Requeue(selected);
      AppendRow();
      break;
    default: {
      // After the guard, only the four remove commands reach this point.
      TaskRange range = RemovalRange(id, selected, queue_.CursorIndex(), queue_.TaskCount());
      RemoveTasks(range.first, range.last);
      break;
    }
  }
}

void MainDialog::OnDoubleClick(int item) {
  const bool valid = queue_.IsValidIndex(item);
  const std::uint8_t state = valid ? queue_.TaskAt(item).state : 0;
  // GetKeyState is negative while the key was down at the time of the message. VK_MENU is Alt.
  switch (DoubleClickAction(valid, item == -1, GetKeyState(VK_CONTROL) < 0,
                            GetKeyState(VK_MENU) < 0, state)) {
    case DoubleClick::kShowInFolder: ShowInFolder(queue_.TaskAt(item)); break;
    case DoubleClick::kOpenSource: ShellOpen(queue_.TaskAt(item).sourcePath); break;
    case DoubleClick::kOpenResult: ShellOpen(queue_.TaskAt(item).resultPath); break;
    case DoubleClick::kBrowse: BrowseForSources(); break;
    case DoubleClick::kNothing: break;
  }
}

void MainDialog::ShellOpen(const std::wstring& path) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(GetDesktopWindow(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // When the file type has no usable association, the system's "Open with" chooser is offered
  // instead.
  if (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE) OpenWith(path);
}

void MainDialog::OpenWith(const std::wstring& path) {
  std::wstring parameters = OpenWithParameters(path);
  // A path that cannot be quoted yields empty parameters, and nothing is started.
  if (parameters.empty()) return;
  ShellExecuteW(GetDesktopWindow(), nullptr, L"RUNDLL32.EXE", parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

void MainDialog::ShowInFolder(const Task& task) {
  // A done task whose result file still exists is shown by its result, and any other task by its
  // source.
  const std::wstring& target = task.state == kDone && n_system::FileExists(task.resultPath)
                                   ? task.resultPath
                                   : task.sourcePath;
  std::wstring parameters = SelectInExplorerParameters(target);
  if (parameters.empty()) return;
  ShellExecuteW(GetDesktopWindow(), nullptr, L"explorer", parameters.c_str(), nullptr,
                SW_SHOWNORMAL);
}

}  // namespace n_pov
