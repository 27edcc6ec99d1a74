// Taskbar button progress, its thumbnail Pause button, and what happens when the queue runs dry.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>
#include <mmsystem.h>
#include <powrprof.h>

#include "resources/resource_ids.h"
#include "ui/layout.h"
#include "ui/queue_rules.h"

namespace n_pov {

namespace {

THUMBBUTTON PauseThumbButton(bool paused) {
  THUMBBUTTON button = {};
  button.dwMask = static_cast<THUMBBUTTONMASK>(THB_BITMAP | THB_FLAGS);
  button.iId = IDC_PAUSE;
  button.iBitmap = paused ? 1 : 0;
  button.dwFlags = THBF_ENABLED;
  return button;
}

}  // namespace

void MainDialog::OnTaskbarButtonCreated() {
  if (taskbar_) taskbar_->Release();
  taskbar_ = nullptr;
  void* created = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              &created)))
    return;
  taskbar_ = static_cast<ITaskbarList3*>(created);

  ThumbImages images = ThumbImagesFor(g_displayMetrics.smallIconWidth);
  HIMAGELIST list = ImageList_Create(images.size, images.size, ILC_COLOR32, 2, 0);
  if (list == nullptr) return;
  HBITMAP strip =
      static_cast<HBITMAP>(LoadImageW(g_instance, MAKEINTRESOURCEW(images.bitmapId), IMAGE_BITMAP,
                                      2 * images.size, images.size, LR_CREATEDIBSECTION));
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  if (FAILED(taskbar_->ThumbBarSetImageList(window_, list))) {
    ImageList_Destroy(list);
    return;
  }
  THUMBBUTTON button = PauseThumbButton(false);
  taskbar_->ThumbBarAddButtons(window_, 1, &button);
}

void MainDialog::UpdateProgressState() {
  if (!taskbar_) return;
  taskbar_->SetProgressState(
      window_, static_cast<TBPFLAG>(TaskbarProgressState(queue_.IsActive(), queue_.IsPaused())));
}

void MainDialog::UpdateThumbButton() {
  if (!taskbar_) return;
  THUMBBUTTON button = PauseThumbButton(queue_.IsPaused());
  taskbar_->ThumbBarUpdateButtons(window_, 1, &button);
}

void MainDialog::SetTaskbarProgress(int task) {
  if (taskbar_ && queue_.IsValidIndex(task)) {
    taskbar_->SetProgressValue(window_, queue_.TaskAt(task).progress, 100);
  }
}

void MainDialog::RunAfterQueueAction() {
  if (!afterQueueArmed_) return;
  afterQueueArmed_ = false;
  UpdateCaption();
  FlashWindow(window_, FALSE);
  switch (afterQueueAction_) {
    case AfterQueueAction::kPlaySound:
      PlaySoundW(MAKEINTRESOURCEW(IDR_DONE_SOUND), g_instance, SND_RESOURCE | SND_ASYNC);
      break;
    case AfterQueueAction::kSleep: SetSuspendState(FALSE, FALSE, FALSE); break;
    case AfterQueueAction::kLogOff: ExitWindowsEx(EWX_LOGOFF, SHTDN_REASON_FLAG_PLANNED); break;
    case AfterQueueAction::kShutDown:
      InitiateShutdownW(
          nullptr, nullptr, 0,
          SHUTDOWN_FORCE_OTHERS | SHUTDOWN_POWEROFF | SHUTDOWN_INSTALL_UPDATES | SHUTDOWN_HYBRID,
          SHTDN_REASON_FLAG_PLANNED);
      break;
    case AfterQueueAction::kNothing: break;
  }
}

}  // namespace n_pov
