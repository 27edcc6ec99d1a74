// What happens once the queue has run dry: armed when a run starts, carried out once when it
// ends by itself (a run the user stopped disarms it).
#pragma once

#include <windows.h>

#include "ui/after_queue.h"

namespace n_pov {

class AfterQueue {
 public:
  void Choose(AfterQueueAction action) { action_ = action; }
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
  AfterQueueAction action_ = AfterQueueAction::kNothing;
  bool armed_ = false;
};

}  // namespace n_pov
