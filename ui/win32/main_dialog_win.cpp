// The main dialog: initialisation, message dispatch, the timer tick, Pause and closing.
#include "ui/win32/main_dialog.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "ui/caption.h"
#include "ui/layout.h"
#include "ui/queue_rules.h"
#include "ui/win32/callback_guard.h"

namespace n_pov {

DisplayMetrics g_displayMetrics;
HINSTANCE g_instance = nullptr;

void FillDisplayMetrics() {
  DisplayMetrics& d = g_displayMetrics;
  if (HDC screen = GetDC(nullptr)) {
    d.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    d.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  d.bigIconWidth = GetSystemMetrics(SM_CXICON);
  d.bigIconHeight = GetSystemMetrics(SM_CYICON);
  d.smallIconWidth = GetSystemMetrics(SM_CXSMICON);
  d.smallIconHeight = GetSystemMetrics(SM_CYSMICON);
  d.dpiClass = static_cast<std::uint16_t>(DpiClassFor(d.dpiY));
}

const wchar_t* UiText(UINT id) {
  const wchar_t* text = nullptr;
  int length = LoadStringW(g_instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  // Every table entry stores its own NUL, so the in-place text is terminated.
  return length > 0 && text != nullptr ? text : L"";
}

std::wstring UiString(UINT id) {
  const wchar_t* text = nullptr;
  int length = LoadStringW(g_instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return std::wstring();
  std::wstring s(text, static_cast<std::size_t>(length));
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

const DisplayTexts& UiDisplayTexts() {
  static const DisplayTexts texts = {
      UiText(IDS_STAGE_PREPARING),
      UiText(IDS_STAGE_VIDEO),
      UiText(IDS_STAGE_PASS),
      UiText(IDS_STAGE_MUX),
      UiText(IDS_STAGE_AUDIO),
      {UiText(IDS_STATE_FIRST), UiText(IDS_STATE_FIRST + 1), UiText(IDS_STATE_FIRST + 2),
       UiText(IDS_STATE_FIRST + 3), UiText(IDS_STATE_FIRST + 4)}};
  return texts;
}

MainDialog::MainDialog(Configuration& configuration)
    : queue_(configuration.logging, UiDisplayTexts()), configuration_(configuration) {
  taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarButtonCreated");
  for (const Preset& p : configuration_.presets) checkedPresetCount_ += p.on ? 1 : 0;
}

MainDialog::~MainDialog() {
  if (dropHelper_) dropHelper_->Release();
  dropHelper_ = nullptr;
  // queue_ is destroyed after this body: it aborts an active task and stops its tools.
  if (taskbar_) taskbar_->Release();
  taskbar_ = nullptr;
}

INT_PTR CALLBACK MainDialog::InitialProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  return GuardCallback([&]() -> INT_PTR {
    if (message == WM_INITDIALOG && lParam != 0) {
      reinterpret_cast<MainDialog*>(lParam)->Initialise(window);
      return TRUE;
    }
    return FALSE;
  });
}

INT_PTR CALLBACK MainDialog::MemberProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardCallback([&]() -> INT_PTR {
    auto* self = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return FALSE;
    return self->HandleMessage(message, wParam, lParam);
  });
}

void CALLBACK MainDialog::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  GuardCallback([&] { reinterpret_cast<MainDialog*>(id)->OnTimer(); });
}

void MainDialog::SetResult(LRESULT result) { SetWindowLongPtrW(window_, DWLP_MSGRESULT, result); }

INT_PTR MainDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      RevokeDragDrop(window_);
      CoLockObjectExternal(this, FALSE, FALSE);
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      return TRUE;
    case WM_CLOSE:
      if (queue_.IsIdle() || ConfirmAbort()) EndDialog(window_, 0);
      return TRUE;
    case WM_ENDSESSION: return OnEndSession();
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) SetFocus(listView_);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = OnListNotify(header);
      if (result == 0) result = tooltip_.OnNotify(header);
      if (result == 0) return FALSE;
      SetResult(result);
      return TRUE;
    }
    case WM_NCHITTEST: {
      // The dialog's own background moves the window like its caption.
      POINT cursor;
      GetCursorPos(&cursor);
      RECT client;
      GetClientRect(window_, &client);
      MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
      if (cursor.x >= client.left && cursor.x <= client.right && cursor.y >= client.top &&
          cursor.y <= client.bottom) {
        SetResult(HTCAPTION);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_SYSCOMMAND: return OnSysCommand(wParam);
    case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam)); return TRUE;
    case WM_MOUSEMOVE:
      TrackReorder(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case WM_LBUTTONUP:
      // The drop lands where the button is let go. A busy program may read a quick drag as
      // one move, which only starts it, so no move may come between the start and the release.
      if (dragging_) {
        TrackReorder(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ReleaseCapture();
      }
      return TRUE;
    case WM_CAPTURECHANGED: EndReorder(); return TRUE;
    default:
      if (message == taskbarCreatedMessage_ && message != 0) OnTaskbarButtonCreated();
      return FALSE;
  }
}

void MainDialog::Initialise(HWND window) {
  ChangeWindowMessageFilterEx(window, taskbarCreatedMessage_, MSGFLT_ALLOW, nullptr);
  ChangeWindowMessageFilterEx(window, WM_COMMAND, MSGFLT_ALLOW, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MainDialog::MemberProc));
  window_ = window;

  listView_ = GetDlgItem(window, IDC_QUEUE_LIST);
  loggingBox_ = GetDlgItem(window, IDC_LOGGING);
  addButton_ = GetDlgItem(window, IDC_ADD_VIDEO);
  pauseButton_ = GetDlgItem(window, IDC_PAUSE);

  tooltip_.window =
      CreateWindowExW(WS_EX_TRANSPARENT, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | WS_DISABLED | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, g_instance, nullptr);

  const DisplayMetrics& d = g_displayMetrics;
  SendMessageW(
      window, WM_SETICON, ICON_BIG,
      reinterpret_cast<LPARAM>(LoadImageW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                          d.bigIconWidth, d.bigIconHeight, 0)));
  SendMessageW(
      window, WM_SETICON, ICON_SMALL,
      reinterpret_cast<LPARAM>(LoadImageW(g_instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                          d.smallIconWidth, d.smallIconHeight, 0)));

  CreatePresetBoxes();
  SendMessageW(loggingBox_, BM_SETCHECK, queue_.Logging() ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessageW(window, IDC_AFTER_NOTHING, BM_SETCHECK, BST_CHECKED, 0);
  ApplyPresetLayout();
  SetUpList();
  ExtendSystemMenu();

  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  CenterOnCursor(cursor);

  if (checkedPresetCount_ > 0) {
    EnableWindow(addButton_, TRUE);
    AddCommandLineSources();
  }
  UpdateCaption();
  SetTimer(window, reinterpret_cast<UINT_PTR>(this), 200, &MainDialog::TimerProc);

  void* helper = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IDropTargetHelper, &helper))) {
    dropHelper_ = static_cast<IDropTargetHelper*>(helper);
  }
  CoLockObjectExternal(this, TRUE, FALSE);
  RegisterDragDrop(window, this);
}

void MainDialog::CreatePresetBoxes() {
  HWND first = GetDlgItem(window_, IDC_FIRST_PRESET);
  presetBoxes_.push_back(first);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(first, WM_GETFONT, 0, 0));
  RECT r;
  GetWindowRect(first, &r);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  const int x = r.left, w = r.right - r.left, h = r.bottom - r.top;
  int y = r.top;
  const int step = PresetStep(h);

  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.lpszText = const_cast<wchar_t*>(L" ");

  std::vector<Preset>& presets = configuration_.presets;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    HWND box = presetBoxes_.back();
    SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&presets[i]));
    SetWindowTextW(box, presets[i].name.c_str());
    SendMessageW(box, BM_SETCHECK, presets[i].on ? BST_CHECKED : BST_UNCHECKED, 0);
    tool.uId = reinterpret_cast<UINT_PTR>(box);
    tool.lParam = reinterpret_cast<LPARAM>(&presets[i]);
    SendMessageW(tooltip_.window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (i + 1 == presets.size()) break;
    y += step;
    HWND next =
        CreateWindowExW(0, L"Button", presets[i + 1].name.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, w, h, window_,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_FIRST_PRESET + i + 1)),
                        g_instance, nullptr);
    // Keep the tab order: each new box follows the one above it.
    SetWindowPos(next, box, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    presetBoxes_.push_back(next);
    SendMessageW(next, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void MainDialog::ApplyPresetLayout() {
  RECT r;
  GetWindowRect(presetBoxes_.front(), &r);
  const int dy = PresetGrowth(presetBoxes_.size(), PresetStep(r.bottom - r.top));
  if (dy == 0) return;
  const UINT growFlags =
      SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  for (HWND w : {window_, listView_, GetDlgItem(window_, IDC_PRESETS_GROUP)}) {
    GetWindowRect(w, &r);
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dy, growFlags);
  }
  const UINT moveFlags =
      SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  for (int id = IDC_AFTER_GROUP; id <= IDC_ABOUT; ++id) {
    HWND control = GetDlgItem(window_, id);
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(control, nullptr, r.left, r.top + dy, 0, 0, moveFlags);
  }
}

void MainDialog::CenterOnCursor(POINT point) {
  RECT r;
  GetWindowRect(window_, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT wanted = {point.x - w / 2, point.y - h / 2, point.x - w / 2 + w, point.y - h / 2 + h};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info);
  Box work{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  Box placed = CenterOnPointInside(point.x, point.y, w, h, work);
  SetWindowPos(window_, nullptr, placed.left, placed.top, w, h,
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOOWNERZORDER);
}

void MainDialog::UpdateCaption() {
  CaptionFacts facts;
  facts.active = queue_.IsActive();
  if (facts.active) {
    facts.activeIndex = queue_.ActiveIndex();
    facts.progress = queue_.TaskAt(facts.activeIndex).progress;
  }
  facts.taskCount = static_cast<std::size_t>(queue_.TaskCount());
  facts.paused = queue_.IsPaused();
  captionText_ = BuildCaption(facts, UiString(IDS_STATE_PAUSED), BuiltEdition());
  SetWindowTextW(window_, captionText_.c_str());
}

bool MainDialog::ConfirmAbort() {
  return MessageBoxW(window_, UiText(IDS_CONFIRM_ABORT), L"Kivo Encoder",
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void MainDialog::TogglePause() {
  const int i = queue_.ActiveIndex();
  if (queue_.IsPaused()) {
    queue_.Resume();
  } else {
    queue_.Pause();
  }
  if (i != -1) {
    if (queue_.IsIdle()) {
      EnableWindow(loggingBox_, TRUE);
      afterQueueArmed_ = false;
    }
    ListView_Update(listView_, i);
    SetTaskbarProgress(i);
  }
  SendMessageW(pauseButton_, BM_SETCHECK, queue_.IsPaused() ? BST_CHECKED : BST_UNCHECKED, 0);
  UpdateThumbButton();
  UpdateCaption();
  UpdateProgressState();
}

void MainDialog::OnTimer() {
  switch (DecideTimerStep(queue_.CursorIndex() != -1, queue_.IsPaused(), queueRunning_)) {
    case TimerStep::kTick: {
      if (!queueRunning_) {
        queueRunning_ = true;
        EnableWindow(loggingBox_, FALSE);
        afterQueueArmed_ = true;
        if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NORMAL);
      }
      const int i = queue_.CursorIndex();
      queue_.Tick();
      ListView_Update(listView_, i);
      SetTaskbarProgress(i);
      UpdateCaption();
      break;
    }
    case TimerStep::kRunDry:
      queueRunning_ = false;
      EnableWindow(loggingBox_, TRUE);
      if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
      RunAfterQueueAction();
      break;
    case TimerStep::kWait:
    case TimerStep::kNothing: break;
  }
}

void MainDialog::TogglePreset(int index, HWND box) {
  const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) != 0;
  configuration_.presets[static_cast<std::size_t>(index)].on = checked;
  if (checked) {
    ++checkedPresetCount_;
  } else if (checkedPresetCount_ > 0) {
    --checkedPresetCount_;
  }
  EnableWindow(addButton_, checkedPresetCount_ > 0);
}

BOOL MainDialog::OnEndSession() {
  if (queue_.IsIdle()) return FALSE;
  afterQueueArmed_ = false;
  if (queue_.IsActive()) queue_.Abort();
  if (queue_.IsActive()) queue_.Abort();
  queue_.RemoveRange(0, queue_.TaskCount());
  ListView_DeleteAllItems(listView_);
  EndDialog(window_, 0);
  return FALSE;
}

void MainDialog::OnCommand(UINT code, UINT id, HWND control) {
  if (const std::optional<AfterQueueAction> action = AfterQueueActionFor(id)) {
    afterQueueAction_ = *action;
    return;
  }
  int preset = PresetIndexFor(id, static_cast<int>(presetBoxes_.size()));
  if (preset >= 0) {
    if (code == BN_CLICKED) {
      TogglePreset(preset, control ? control : presetBoxes_[static_cast<std::size_t>(preset)]);
    }
    return;
  }
  switch (id) {
    case IDC_LOGGING:
      if (queue_.IsIdle()) queue_.SetLogging(!queue_.Logging());
      break;
    case IDC_ADD_VIDEO:
      if (!dragging_ && code == BN_CLICKED) BrowseForSources();
      break;
    case IDC_PAUSE:
      if (code == BN_CLICKED || code == THBN_CLICKED) TogglePause();
      break;
    case IDC_DONATE: OnSysCommand(IDM_DONATE); break;
    case IDC_ABOUT: OnSysCommand(IDM_ABOUT); break;
    default:
      if (id >= IDM_PLAY_SOURCE && id <= IDM_REMOVE_ALL) OnMenuCommand(id);
      break;
  }
}

}  // namespace n_pov
