#include "engine/display_texts.h"

namespace n_pov {

const DisplayTexts& EnglishDisplayTexts() {
  static const DisplayTexts texts = {
      L"Preparing",      L"Encoding video",
      L"pass",           L"Muxing video and audio",
      L"Encoding audio", {L"pending", L"paused", L"processing", L"done", L"error"},
  };
  return texts;
}

const wchar_t* StateName(const DisplayTexts& texts, unsigned state) {
  return state < 5 ? texts.stateNames[state] : L"";
}

}  // namespace n_pov
