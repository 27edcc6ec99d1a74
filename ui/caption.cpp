#include "ui/caption.h"

namespace n_pov {

const wchar_t kProgramTitle[] = L"Kivo Encoder 32";

std::wstring BuildCaption(const CaptionFacts& facts, const std::wstring& pausedWord) {
  std::wstring caption;
  if (facts.active) {
    caption += std::to_wstring(facts.progress) + L"% [" + std::to_wstring(facts.activeIndex + 1) + L"/" +
               std::to_wstring(facts.taskCount) + L"] ";
  }
  if (facts.paused) caption += pausedWord + L" ";
  caption += kProgramTitle;
  return caption;
}

}  // namespace n_pov
