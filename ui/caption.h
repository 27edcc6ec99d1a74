// The main window's caption: progress of the active task, "paused", the program title.
#pragma once

#include <cstddef>
#include <string>

namespace n_pov {

extern const wchar_t kProgramTitle[];  // "Kivo Encoder 32"

struct CaptionFacts {
  bool active = false;        // the cursor's task has started
  unsigned progress = 0;      // of the cursor's task
  int activeIndex = -1;       // 0-based
  std::size_t taskCount = 0;
  bool paused = false;
};

// "37% [2/5] paused Kivo Encoder 32" and its shorter forms.
std::wstring BuildCaption(const CaptionFacts& facts, const std::wstring& pausedWord);

}  // namespace n_pov
