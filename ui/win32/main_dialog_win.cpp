/*
 * Runs the main dialog around the task queue. A static procedure takes the object's address from
 * WM_INITDIALOG; Initialise stores it in the window's user data and installs MemberProc, which
 * passes each later message to HandleMessage and on to the list, menus, reorder, tooltip and
 * taskbar parts. A 200 ms timer, whose id is the object's address, drives the queue one tick at a
 * time, and StartRun and EndRun bracket a run: they lock and free the logging box, arm and disarm
 * the after-queue action and set the taskbar's progress state. OnDestroy revokes the drop target
 * and clears the user data.
 */
#include "ui/win32/main_dialog_win.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "ui/caption.h"
#include "ui/layout.h"
#include "ui/main_dialog.h"
#include "ui/win32/callback_guard.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

// Members are built in their declaration order, not the order of this list: queue_ comes before
// the list, sources, reorder and task menu that take it, and tooltip_ reads display_, which is
// already copied by then.
MainDialog::MainDialog(Configuration& configuration, const DisplayMetrics& display)
    : configuration_(configuration),
      display_(display),
      queue_(configuration.logging, UiDisplayTexts()),
      list_(queue_),
      tooltip_(display_),
      presetBoxes_(configuration.presets),
      sources_(queue_, list_, configuration.presets, presetBoxes_),
      reorder_(queue_, list_),
      taskMenu_(queue_) {}

// The helper is the one part held through a raw COM pointer, so the reference from
// CoCreateInstance is released here by hand.
MainDialog::~MainDialog() {
  if (dropHelper_) dropHelper_->Release();
  dropHelper_ = nullptr;
}

// Serves only until Initialise installs MemberProc. The dialog must be created with this object's
// address as its init parameter. A zero lParam leaves it unhandled. TRUE lets the dialog give the
// default focus.
INT_PTR CALLBACK MainDialog::InitialProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  return GuardCallback([&]() -> INT_PTR {
    if (message == WM_INITDIALOG && lParam != 0) {
      reinterpret_cast<MainDialog*>(lParam)->Initialise(window);
      return TRUE;
    }
    return FALSE;
  });
}

// GWLP_USERDATA holds the object from TakeMessages until OnDestroy clears it; while it is zero,
// FALSE hands the message to the default dialog handling.
INT_PTR CALLBACK MainDialog::MemberProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardCallback([&]() -> INT_PTR {
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return FALSE;
    return self->HandleMessage(message, wParam, lParam);
  });
}

// SetTimer was given the object's address as the timer id, so the id is turned back into the
// object.
void CALLBACK MainDialog::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  GuardCallback([&] { reinterpret_cast<MainDialog*>(id)->OnTimer(); });
}

// A dialog procedure's return value only says whether a message was handled; results such as the
// list's notify answers or HTCAPTION must go into DWLP_MSGRESULT.
void MainDialog::SetResult(LRESULT result) { SetWindowLongPtrW(window_, DWLP_MSGRESULT, result); }

INT_PTR MainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The short casts keep negative client coordinates for mouse messages. For example, a low word
  // of 0xFFF6 gives x = -10 when the cursor is left of the window during a drag.
  const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_CLOSE:
      // Closing while tasks remain asks first; on No, TRUE keeps the dialog open.
      if (queue_.IsIdle() || ConfirmAbort()) EndDialog(window_, 0);
      return TRUE;
    case WM_ENDSESSION: return OnEndSession();
    case WM_WINDOWPOSCHANGED:
      // Focus goes to the queue list whenever the dialog is shown.
      if (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) SetFocus(list_.Window());
      return TRUE;
    case WM_NOTIFY: return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_NCHITTEST: return OnNcHitTest();
    case WM_COMMAND:
      OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_SYSCOMMAND: return systemMenu_.OnCommand(window_, list_.Window(), wParam);
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam)); return TRUE;
    case WM_MOUSEMOVE: reorder_.Track(window_, x, y); return TRUE;
    case WM_LBUTTONUP: OnLeftButtonUp(x, y); return TRUE;
    case WM_CAPTURECHANGED: reorder_.End(); return TRUE;
    default:
      // The taskbar's button-created message is not a fixed constant, so it cannot be a case label
      // and is tested here; the message still returns FALSE.
      if (taskbar_.IsButtonCreatedMessage(message)) {
        taskbar_.OnButtonCreated(display_.smallIconWidth);
      }
      return FALSE;
  }
}

// --- Life of the window

void MainDialog::Initialise(HWND window) {
  // TakeMessages must come first, since it sets window_, which each later step uses.
  TakeMessages(window);
  FindControls();
  tooltip_.Create(window_);
  SetIcons();

  presetBoxes_.Create(window_, tooltip_);
  SendMessageW(loggingBox_, BM_SETCHECK, queue_.Logging() ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessageW(window_, IDC_AFTER_NOTHING, BM_SETCHECK, BST_CHECKED, 0);
  // MakeRoom measures the boxes that Create made, so it must follow Create.
  presetBoxes_.MakeRoom(window_, list_.Window());
  list_.SetUp();
  systemMenu_.Extend(window_);
  // Centring comes after MakeRoom so that it uses the grown window size.
  CenterOnCursor();

  // Command-line sources are taken only while a preset is ticked; otherwise the add button keeps
  // its template state.
  if (presetBoxes_.AnyChecked()) {
    EnableWindow(addButton_, TRUE);
    sources_.AddCommandLine();
  }
  UpdateCaption();
  // A 200 ms period, with this object as the id that TimerProc decodes.
  SetTimer(window_, reinterpret_cast<UINT_PTR>(this), 200, &MainDialog::TimerProc);
  RegisterAsDropTarget();
}

void MainDialog::TakeMessages(HWND window) {
  // The shell and the tests may run with other rights than the program.
  taskbar_.Attach(window);
  // Without this filter, the system drops WM_COMMAND from senders of lower integrity.
  ChangeWindowMessageFilterEx(window, WM_COMMAND, MSGFLT_ALLOW, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The user data is set first, so the new procedure finds the object on its first message.
  SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MainDialog::MemberProc));
  window_ = window;
}

void MainDialog::FindControls() {
  list_.Attach(GetDlgItem(window_, IDC_QUEUE_LIST));
  loggingBox_ = GetDlgItem(window_, IDC_LOGGING);
  addButton_ = GetDlgItem(window_, IDC_ADD_VIDEO);
  pauseButton_ = GetDlgItem(window_, IDC_PAUSE);
}

void MainDialog::SetIcons() {
  const DisplayMetrics& d = display_;
  SendMessageW(
      window_, WM_SETICON, ICON_BIG,
      reinterpret_cast<LPARAM>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                          IMAGE_ICON, d.bigIconWidth, d.bigIconHeight, 0)));
  SendMessageW(
      window_, WM_SETICON, ICON_SMALL,
      reinterpret_cast<LPARAM>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                          IMAGE_ICON, d.smallIconWidth, d.smallIconHeight, 0)));
}

// For example, a 400 by 300 window with the cursor at (1000, 500) is wanted at (800, 350)-(1200,
// 650). The monitor nearest that rectangle gives the work area, and CenterOnPointInside places the
// window within it.
void MainDialog::CenterOnCursor() {
  POINT point = {0, 0};
  GetCursorPos(&point);
  RECT r;
  GetWindowRect(window_, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT wanted = {point.x - w / 2, point.y - h / 2, point.x - w / 2 + w, point.y - h / 2 + h};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info);
  t_Box work{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  t_Box placed = CenterOnPointInside(point.x, point.y, w, h, work);
  // Only the position changes; the size passed back is the current one.
  SetWindowPos(window_, nullptr, placed.left, placed.top, w, h,
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER);
}

// The helper is optional: each use checks dropHelper_, so without it drops still work but no drag
// image is drawn.
void MainDialog::RegisterAsDropTarget() {
  void* helper = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IDropTargetHelper, &helper))) {
    dropHelper_ = static_cast<IDropTargetHelper*>(helper);
  }
  // The external lock keeps OLE's hold on the object while it is registered; OnDestroy drops it
  // after revoking.
  CoLockObjectExternal(this, TRUE, FALSE);
  RegisterDragDrop(window_, this);
}

void MainDialog::OnDestroy() {
  // Revoking before the lock is dropped keeps OLE from calling into the object after it is
  // released.
  RevokeDragDrop(window_);
  CoLockObjectExternal(this, FALSE, FALSE);
  // Messages that come after this find no object in MemberProc.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

BOOL MainDialog::OnEndSession() {
  // When the queue is busy, the after-queue action is disarmed so it does not run as the session
  // ends. Active work is stopped, every task and row is removed, and the dialog is ended. Both
  // paths return FALSE.
  if (queue_.IsIdle()) return FALSE;
  afterQueue_.Disarm();
  if (queue_.IsActive()) queue_.Abort();
  if (queue_.IsActive()) queue_.Abort();
  queue_.RemoveRange(0, queue_.TaskCount());
  list_.DeleteAllRows();
  EndDialog(window_, 0);
  return FALSE;
}

bool MainDialog::ConfirmAbort() {
  return MessageBoxW(window_, UiText(IDS_CONFIRM_ABORT), L"Kivo Encoder",
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// --- Messages

INT_PTR MainDialog::OnNotify(NMHDR* header) {
  t_QueueList::t_Request request;
  LRESULT result = list_.OnNotify(header, request);
  // The list turns clicks and keys into a request; the request is carried out even when the list
  // leaves the message unanswered.
  OnListRequest(request);
  // The tooltip sees the notification only if the list gave 0; any non-zero result is stored
  // through SetResult.
  if (result == 0) result = tooltip_.OnNotify(header);
  if (result == 0) return FALSE;
  SetResult(result);
  return TRUE;
}

INT_PTR MainDialog::OnNcHitTest() {
  // The dialog's own background moves the window like its caption.
  POINT cursor;
  GetCursorPos(&cursor);
  RECT client;
  GetClientRect(window_, &client);
  // The client rectangle's two corners are mapped to screen coordinates, to match the cursor from
  // GetCursorPos.
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (cursor.x >= client.left && cursor.x <= client.right && cursor.y >= client.top &&
      cursor.y <= client.bottom) {
    SetResult(HTCAPTION);
    return TRUE;
  }
  return FALSE;
}

void MainDialog::OnLeftButtonUp(int x, int y) {
  // The drop lands where the button is let go. A busy program may read a quick drag as
  // one move, which only starts it, so no move may come between the start and the release.
  if (reorder_.Dragging()) {
    reorder_.Track(window_, x, y);
    // Releasing the capture sends WM_CAPTURECHANGED, where reorder_.End finishes the drag.
    ReleaseCapture();
  }
}

void MainDialog::OnInitMenuPopup(HMENU menu) {
  // The system menu handles its own popups; any other popup goes to the task menu.
  if (!systemMenu_.OnInitPopup(window_, menu)) taskMenu_.OnInitPopup(menu);
}

void MainDialog::OnListRequest(const t_QueueList::t_Request& request) {
  using t_Kind = t_QueueList::t_Request::t_Kind;
  switch (request.kind) {
    case t_Kind::kBrowse: sources_.Browse(window_); break;
    case t_Kind::kDoubleClick: OnDoubleClick(request.item); break;
    case t_Kind::kContextMenu: taskMenu_.Show(window_, request.item, request.at); break;
    case t_Kind::kRemoveSelected:
      // Delete takes the same WM_COMMAND path as the menu's remove command.
      SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_REMOVE, 0), 0);
      break;
    case t_Kind::kBeginDrag: reorder_.Begin(window_, request.item); break;
    case t_Kind::kNone: break;
  }
}

// --- The queue's run

void MainDialog::OnTimer() {
  // DecideTimerStep gets three facts: whether the queue has a current task, whether it is paused,
  // and whether a run is under way.
  switch (DecideTimerStep(queue_.CursorIndex() != -1, queue_.IsPaused(), queueRunning_)) {
    case t_TimerStep::kTick: {
      if (!queueRunning_) StartRun();
      // The index is read before Tick, so the row and progress refreshed are those of the task
      // this tick advanced.
      const int i = queue_.CursorIndex();
      queue_.Tick();
      list_.UpdateRow(i);
      ShowTaskProgress(i);
      UpdateCaption();
      break;
    }
    case t_TimerStep::kRunDry: EndRun(); break;
    case t_TimerStep::kWait:
    case t_TimerStep::kNothing: break;
  }
}

void MainDialog::StartRun() {
  queueRunning_ = true;
  EnableWindow(loggingBox_, FALSE);
  afterQueue_.Arm();
  taskbar_.SetProgressState(TBPF_NORMAL);
}

void MainDialog::EndRun() {
  queueRunning_ = false;
  EnableWindow(loggingBox_, TRUE);
  taskbar_.SetProgressState(TBPF_NOPROGRESS);
  // The caption is refreshed and the chosen action carried out only when Disarm returns true.
  if (!afterQueue_.Disarm()) return;
  UpdateCaption();
  afterQueue_.CarryOut(window_);
}

void MainDialog::TogglePause() {
  // The active task is read before the change, so its row is refreshed whichever way the pause
  // goes.
  const int i = queue_.ActiveIndex();
  if (queue_.IsPaused()) {
    queue_.Resume();
  } else {
    queue_.Pause();
  }
  if (i != -1) {
    // A change that leaves the queue idle frees the logging box and disarms the after-queue
    // action.
    if (queue_.IsIdle()) {
      EnableWindow(loggingBox_, TRUE);
      afterQueue_.Disarm();
    }
    list_.UpdateRow(i);
    ShowTaskProgress(i);
  }
  SendMessageW(pauseButton_, BM_SETCHECK, queue_.IsPaused() ? BST_CHECKED : BST_UNCHECKED, 0);
  taskbar_.ShowPauseButton(queue_.IsPaused());
  UpdateCaption();
  taskbar_.ShowQueueState(queue_.IsActive(), queue_.IsPaused());
}

void MainDialog::ShowTaskProgress(int task) {
  // A -1 or stale index shows no progress.
  if (queue_.IsValidIndex(task)) taskbar_.ShowProgress(queue_.TaskAt(task).progress);
}

void MainDialog::UpdateCaption() {
  t_CaptionFacts facts;
  facts.active = queue_.IsActive();
  // Index and progress are filled only while a task is active; otherwise they keep their defaults.
  if (facts.active) {
    facts.activeIndex = queue_.ActiveIndex();
    facts.progress = queue_.TaskAt(facts.activeIndex).progress;
  }
  facts.taskCount = static_cast<std::size_t>(queue_.TaskCount());
  facts.paused = queue_.IsPaused();
  captionText_ = BuildCaption(facts, UiString(IDS_STATE_PAUSED), BuiltEdition());
  SetWindowTextW(window_, captionText_.c_str());
}

}  // namespace n_pov
