/*
 * Supplies the English stage and state texts, kept in a single static table built on first use,
 * and turns a state code or a video pass into display text.
 */
#include "engine/display_texts.h"

namespace n_pov {

const t_DisplayTexts& EnglishDisplayTexts() {
  static const t_DisplayTexts texts = {
      L"Preparing",      L"Encoding video",
      L"pass",           L"Muxing video and audio",
      L"Encoding audio", {L"pending", L"paused", L"processing", L"done", L"error"},
  };
  return texts;
}

const wchar_t* StateName(const t_DisplayTexts& texts, unsigned state) {
  return state < 5 ? texts.stateNames[state] : L"";
}

std::wstring VideoPassText(const t_DisplayTexts& texts, unsigned pass, unsigned passCount) {
  return std::wstring(texts.encodingVideo) + L", " + texts.pass + L" " + std::to_wstring(pass) +
         L"/" + std::to_wstring(passCount);
}

}  // namespace n_pov
