#include "ui/caption.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(Caption, ShowsProgressPositionAndPause) {
  struct Case {
    CaptionFacts facts;
    const wchar_t* expected;
  } cases[] = {
      {{false, 0, -1, 0, false}, L"Kivo Encoder 32"},
      {{true, 37, 1, 5, false}, L"37% [2/5] Kivo Encoder 32"},
      {{true, 37, 1, 5, true}, L"37% [2/5] paused Kivo Encoder 32"},
      {{false, 0, -1, 3, true}, L"paused Kivo Encoder 32"},
      {{true, 100, 0, 1, false}, L"100% [1/1] Kivo Encoder 32"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildCaption(c.facts, L"paused"), c.expected);
}

TEST(Caption, UsesTheInterfaceLanguagesPausedWord) {
  EXPECT_EQ(BuildCaption({true, 5, 0, 2, true}, L"angehalten"), L"5% [1/2] angehalten Kivo Encoder 32");
}

}  // namespace
}  // namespace n_pov
