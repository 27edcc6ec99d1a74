// What happens once the queue has run dry: armed when a run starts, carried out once when it
// ends by itself (a run the user stopped disarms it).
#pragma once

#include <windows.h>

#include "ui/after_queue.h"

namespace n_pov {

class t_AfterQueue {
 public:
  void Choose(t_AfterQueueAction action) { action_ = action; }
  void Arm() { armed_ = true; }
  // Returns whether it was armed.
  bool Disarm() {
    const bool was = armed_;
    armed_ = false;
    return was;
  }
  // Draws the user's eye to the window, then takes the chosen action.
  void CarryOut(HWND dialog) const;

 private:
  t_AfterQueueAction action_ = t_AfterQueueAction::kNothing;
  bool armed_ = false;
};

}  // namespace n_pov
