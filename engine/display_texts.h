// The texts a task shows in the window: stage names and state names. On Windows they come
// from the interface language's string table (ids 122..126 and 104..108); the console
// program and the tests use the English ones.
#pragma once

#include <string>

namespace n_pov {

struct t_DisplayTexts {
  const wchar_t* preparing;      // 122
  const wchar_t* encodingVideo;  // 123
  const wchar_t* pass;           // 124
  const wchar_t* muxing;         // 125
  const wchar_t* encodingAudio;  // 126
  const wchar_t* stateNames[5];  // 104..108, by TaskState
};

const t_DisplayTexts& EnglishDisplayTexts();

// The name of a state code; an out-of-range code gives an empty text.
const wchar_t* StateName(const t_DisplayTexts& texts, unsigned state);

// The stage text of a video pass: "Encoding video, pass 1/2".
std::wstring VideoPassText(const t_DisplayTexts& texts, unsigned pass, unsigned passCount);

}  // namespace n_pov
