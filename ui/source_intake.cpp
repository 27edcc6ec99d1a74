#include "ui/source_intake.h"

namespace n_pov {

std::uint32_t DropEffectFor(bool accepted, std::uint32_t offered) {
  constexpr std::uint32_t kCopy = 1;
  // A source that cannot let its files be copied gets no effect it did not offer.
  return accepted && (offered & kCopy) ? kCopy : 0;
}

}  // namespace n_pov
