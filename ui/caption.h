// The main window's caption: progress of the active task, "paused", the program title.
#pragma once

#include <cstddef>
#include <string>

#include "ui/edition.h"

namespace n_pov {

struct t_CaptionFacts {
  bool active = false;    // the cursor's task has started
  unsigned progress = 0;  // of the cursor's task
  int activeIndex = -1;   // 0-based
  std::size_t taskCount = 0;
  bool paused = false;
};

// "37% [2/5] paused Kivo Encoder 32" and its shorter forms, with the edition's title.
std::wstring BuildCaption(const t_CaptionFacts& facts, const std::wstring& pausedWord,
                          t_Edition edition);

}  // namespace n_pov
