/*
 * Carries out the chosen action when the queue has run dry. It first calls FlashWindow with FALSE
 * on the dialog, then plays the bundled sound, suspends, logs off, or shuts down. With kNothing it
 * does nothing more.
 */
#include "ui/win32/after_queue_win.h"

#include <mmsystem.h>
#include <powrprof.h>

#include "resources/resource_ids.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

void t_AfterQueue::CarryOut(HWND dialog) const {
  FlashWindow(dialog, FALSE);
  switch (action_) {
    case t_AfterQueueAction::kPlaySound:
      // SND_ASYNC returns at once while the sound plays.
      PlaySoundW(MAKEINTRESOURCEW(IDR_DONE_SOUND), ProgramInstance(), SND_RESOURCE | SND_ASYNC);
      break;
    // A first argument of FALSE asks for sleep, not hibernation.
    case t_AfterQueueAction::kSleep: SetSuspendState(FALSE, FALSE, FALSE); break;
    case t_AfterQueueAction::kLogOff: ExitWindowsEx(EWX_LOGOFF, SHTDN_REASON_FLAG_PLANNED); break;
    case t_AfterQueueAction::kShutDown:
      // This forces other sessions' programs closed, powers off, installs pending updates, and
      // uses a hybrid shutdown.
      InitiateShutdownW(
          nullptr, nullptr, 0,
          SHUTDOWN_FORCE_OTHERS | SHUTDOWN_POWEROFF | SHUTDOWN_INSTALL_UPDATES | SHUTDOWN_HYBRID,
          SHTDN_REASON_FLAG_PLANNED);
      break;
    case t_AfterQueueAction::kNothing: break;
  }
}

}  // namespace n_pov
