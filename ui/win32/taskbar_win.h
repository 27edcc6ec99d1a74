// The taskbar button: the running task's progress and a thumbnail Pause button. The shell
// announces the button with a registered message; until then the calls do nothing.
#pragma once

#include <windows.h>
#include <shobjidl.h>

namespace n_pov {

class t_Taskbar {
 public:
  t_Taskbar();
  ~t_Taskbar();
  t_Taskbar(const t_Taskbar&) = delete;
  t_Taskbar& operator=(const t_Taskbar&) = delete;

  // Lets the shell's announcement through to the dialog (it may run with higher rights).
  void Attach(HWND dialog);
  bool IsButtonCreatedMessage(UINT message) const {
    return message == buttonCreatedMessage_ && message != 0;
  }
  void OnButtonCreated(int smallIconWidth);

  void SetProgressState(TBPFLAG state);
  void ShowQueueState(bool active, bool paused);
  void ShowPauseButton(bool paused);
  void ShowProgress(unsigned progress);  // percent

 private:
  HWND window_ = nullptr;
  ITaskbarList3* list_ = nullptr;
  UINT buttonCreatedMessage_ = 0;
};

}  // namespace n_pov
