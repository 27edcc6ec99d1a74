#include "ui/caption.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(Caption, ShowsProgressPositionAndPause) {
  struct t_Case {
    t_CaptionFacts facts;
    const wchar_t* expected;
  } cases[] = {
      {{false, 0, -1, 0, false}, L"Kivo Encoder 32"},
      {{true, 37, 1, 5, false}, L"37% [2/5] Kivo Encoder 32"},
      {{true, 37, 1, 5, true}, L"37% [2/5] paused Kivo Encoder 32"},
      {{false, 0, -1, 3, true}, L"paused Kivo Encoder 32"},
      {{true, 100, 0, 1, false}, L"100% [1/1] Kivo Encoder 32"},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(BuildCaption(c.facts, L"paused", t_Edition::k32Bit), c.expected);
  }
}

TEST(Caption, UsesTheInterfaceLanguagesPausedWord) {
  EXPECT_EQ(BuildCaption({true, 5, 0, 2, true}, L"angehalten", t_Edition::k32Bit),
            L"5% [1/2] angehalten Kivo Encoder 32");
}

TEST(Caption, NamesTheEdition) {
  EXPECT_STREQ(ProgramTitle(t_Edition::k32Bit), L"Kivo Encoder 32");
  EXPECT_STREQ(ProgramTitle(t_Edition::k64Bit), L"Kivo Encoder 64");
  EXPECT_EQ(BuildCaption({false, 0, -1, 0, false}, L"paused", t_Edition::k64Bit),
            L"Kivo Encoder 64");
  EXPECT_EQ(BuildCaption({true, 37, 1, 5, true}, L"paused", t_Edition::k64Bit),
            L"37% [2/5] paused Kivo Encoder 64");
  EXPECT_EQ(BuildCaption({false, 0, -1, 3, true}, L"пауза", t_Edition::k64Bit),
            L"пауза Kivo Encoder 64");
}

#ifdef _WIN32
// A Windows build is the edition of the Windows it is built for: the 64-bit program never
// calls itself 32 (or the other way round) whatever the configuration was given.
TEST(Caption, TheWindowsBuildIsTheEditionOfItsPointerWidth) {
  EXPECT_EQ(BuiltEdition(), sizeof(void*) == 8 ? t_Edition::k64Bit : t_Edition::k32Bit);
}
#endif

}  // namespace
}  // namespace n_pov
