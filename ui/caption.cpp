/*
 * Assembles the caption from parts; each part is added only when its fact holds.
 */
#include "ui/caption.h"

namespace n_pov {

std::wstring BuildCaption(const t_CaptionFacts& facts, const std::wstring& pausedWord,
                          t_Edition edition) {
  std::wstring caption;
  if (facts.active) {
    // Shown 1-based: activeIndex 1 of 5 with progress 37 gives "37% [2/5] ".
    caption += std::to_wstring(facts.progress) + L"% [" + std::to_wstring(facts.activeIndex + 1) +
               L"/" + std::to_wstring(facts.taskCount) + L"] ";
  }
  if (facts.paused) caption += pausedWord + L" ";
  caption += ProgramTitle(edition);
  return caption;
}

}  // namespace n_pov
