// The preset check boxes: their spacing, how far the window grows for them, their ids.
#pragma once

#include <cstddef>

namespace n_pov {

// Distance between preset check boxes: 7/5 of a box's height.
int PresetStep(int boxHeight);
// How far the dialog, the list and the "Presets" group grow (and the controls below move).
int PresetGrowth(std::size_t boxCount, int step);
// Index of the preset whose check box has this id, -1 when it is no preset box.
int PresetIndexFor(unsigned controlId, int presetCount);

}  // namespace n_pov
