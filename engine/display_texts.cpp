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

std::wstring VideoPassText(const DisplayTexts& texts, unsigned pass, unsigned passCount) {
  return std::wstring(texts.encodingVideo) + L", " + texts.pass + L" " + std::to_wstring(pass) +
         L"/" + std::to_wstring(passCount);
}

}  // namespace n_pov
