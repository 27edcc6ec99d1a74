// What happens once the queue has run dry.
#pragma once

#include <cstdint>
#include <optional>

namespace n_pov {

// One radio button each (1004..1008, in this order).
enum class t_AfterQueueAction : std::uint8_t {
  kNothing = 0,
  kPlaySound = 1,
  kSleep = 2,
  kLogOff = 3,
  kShutDown = 4,
};
// The action of an after-queue radio button; nothing for other ids.
std::optional<t_AfterQueueAction> AfterQueueActionFor(unsigned controlId);

}  // namespace n_pov
