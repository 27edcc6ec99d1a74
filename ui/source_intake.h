// Adding sources by drop, file-open dialog or command line: what a drag is told.
#pragma once

#include <cstdint>

namespace n_pov {

// The effect a drag over the window or a drop reports back to the drag source:
// DROPEFFECT_COPY (1) when the drop adds sources (a preset is ticked), DROPEFFECT_NONE (0)
// otherwise. Never what the source offered: a source told "move" deletes the user's file.
std::uint32_t DropEffectFor(bool accepted, std::uint32_t offered);

}  // namespace n_pov
