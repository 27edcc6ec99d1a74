/*
 * Maps the five consecutive radio-button ids onto the action enum by their offset from
 * IDC_AFTER_NOTHING.
 */
#include "ui/after_queue.h"

#include "resources/resource_ids.h"

namespace n_pov {

std::optional<t_AfterQueueAction> AfterQueueActionFor(unsigned controlId) {
  if (controlId >= IDC_AFTER_NOTHING && controlId <= IDC_AFTER_SHUTDOWN) {
    return static_cast<t_AfterQueueAction>(controlId - IDC_AFTER_NOTHING);
  }
  return std::nullopt;
}

}  // namespace n_pov
