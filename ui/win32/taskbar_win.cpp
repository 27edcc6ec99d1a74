/*
 * Drives the taskbar button through ITaskbarList3: the constructor registers the shell's
 * announcement message, Attach records the dialog and lets that message through, and
 * OnButtonCreated builds the interface, image list and one Pause thumbnail button. Later progress,
 * state and button calls go through the held interface and do nothing until it exists.
 */
#include "ui/win32/taskbar_win.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "ui/taskbar.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

namespace {

THUMBBUTTON PauseThumbButton(bool paused) {
  THUMBBUTTON button = {};
  button.dwMask = static_cast<THUMBBUTTONMASK>(THB_BITMAP | THB_FLAGS);
  button.iId = IDC_PAUSE;
  // The strip holds two images side by side: index 1 is the paused look, 0 the running one.
  button.iBitmap = paused ? 1 : 0;
  button.dwFlags = THBF_ENABLED;
  return button;
}

}  // namespace

t_Taskbar::t_Taskbar() : buttonCreatedMessage_(RegisterWindowMessageW(L"TaskbarButtonCreated")) {}

t_Taskbar::~t_Taskbar() {
  if (list_) list_->Release();
  list_ = nullptr;
}

void t_Taskbar::Attach(HWND dialog) {
  window_ = dialog;
  ChangeWindowMessageFilterEx(dialog, buttonCreatedMessage_, MSGFLT_ALLOW, nullptr);
}

void t_Taskbar::OnButtonCreated(int smallIconWidth) {
  // The shell may announce the button again, so any earlier interface is released before a new one
  // is made.
  if (list_) list_->Release();
  list_ = nullptr;
  void* created = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              &created)))
    return;
  list_ = static_cast<ITaskbarList3*>(created);

  t_ThumbImages images = ThumbImagesFor(smallIconWidth);
  // Room for two square images of images.size, matching the strip loaded at twice that width.
  HIMAGELIST list = ImageList_Create(images.size, images.size, ILC_COLOR32, 2, 0);
  if (list == nullptr) return;
  HBITMAP strip = static_cast<HBITMAP>(
      LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(images.bitmapId), IMAGE_BITMAP,
                 2 * images.size, images.size, LR_CREATEDIBSECTION));
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  if (FAILED(list_->ThumbBarSetImageList(window_, list))) {
    ImageList_Destroy(list);
    return;
  }
  THUMBBUTTON button = PauseThumbButton(false);
  list_->ThumbBarAddButtons(window_, 1, &button);
}

void t_Taskbar::SetProgressState(TBPFLAG state) {
  if (list_) list_->SetProgressState(window_, state);
}

void t_Taskbar::ShowQueueState(bool active, bool paused) {
  SetProgressState(static_cast<TBPFLAG>(TaskbarProgressState(active, paused)));
}

void t_Taskbar::ShowPauseButton(bool paused) {
  if (!list_) return;
  THUMBBUTTON button = PauseThumbButton(paused);
  list_->ThumbBarUpdateButtons(window_, 1, &button);
}

void t_Taskbar::ShowProgress(unsigned progress) {
  // The total is fixed at 100, so a progress of 40 fills 40 of 100.
  if (list_) list_->SetProgressValue(window_, progress, 100);
}

}  // namespace n_pov
