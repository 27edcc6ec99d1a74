// The English names of stages and task states.
#include <gtest/gtest.h>

#include "engine/display_texts.h"
#include "engine/task.h"

namespace n_pov {
namespace {

TEST(DisplayTexts, EnglishStageAndStateNames) {
  const t_DisplayTexts& texts = EnglishDisplayTexts();
  EXPECT_STREQ(texts.preparing, L"Preparing");
  EXPECT_STREQ(texts.muxing, L"Muxing video and audio");
  EXPECT_STREQ(StateName(texts, kError), L"error");
  EXPECT_STREQ(StateName(texts, 9), L"");
}

}  // namespace
}  // namespace n_pov
