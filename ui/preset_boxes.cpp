/*
 * Derives preset spacing and window growth from box height, and maps control ids to preset
 * indices.
 */
#include "ui/preset_boxes.h"

#include "resources/resource_ids.h"

namespace n_pov {

int PresetStep(int boxHeight) { return boxHeight * 7 / 5; }

int PresetGrowth(std::size_t boxCount, int step) {
  // The first box fits the space already there: 3 boxes at step 14 grow by 28.
  return boxCount == 0 ? 0 : static_cast<int>(boxCount - 1) * step;
}

int PresetIndexFor(unsigned controlId, int presetCount) {
  if (controlId < IDC_FIRST_PRESET) return -1;
  unsigned k = controlId - IDC_FIRST_PRESET;
  return k < static_cast<unsigned>(presetCount) ? static_cast<int>(k) : -1;
}

}  // namespace n_pov
