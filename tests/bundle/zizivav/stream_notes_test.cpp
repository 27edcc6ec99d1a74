// What the proxy notes of a stream: its language code, and whether the source is cut short.
#include <gtest/gtest.h>

#include <cstdint>

#include "bundle/zizivav/stream_notes.h"

using namespace n_pov;

// The code travels to the muxer's command line: only plain ISO 639-2 letters are kept.
TEST(ProxyStreamNotes, LanguageCodesArePlainLettersOrNothing) {
  struct t_Case {
    const char* tag;
    const char* code;
  } cases[] = {{"eng", "eng"}, {"DEU", "deu"}, {"und", ""},    {"en", ""},    {"engl", ""},
               {"e g", ""},    {"d\"u", ""},   {"\xe9ng", ""}, {nullptr, ""}, {"", ""}};
  for (const t_Case& c : cases) {
    char code[4] = {'x', 'x', 'x', 'x'};
    n_proxy::CopyLanguage(c.tag, code);
    EXPECT_EQ(code[3], '\0') << (c.tag ? c.tag : "(none)");
    EXPECT_STREQ(code, c.code) << (c.tag ? c.tag : "(none)");
  }
}

TEST(ProxyStreamNotes, ASourceIsCutShortOnlyWhenClearlyLessThanDeclaredCanBeRead) {
  struct t_Case {
    std::int64_t declared, read;
    bool cutShort;
  } cases[] = {
      {4000000, 1860000, true},         // half a download
      {4020000, 4000000, false},        // the audio ends a little before the pictures
      {4000000, 3600000, false},        // under half a second missing
      {7200000000, 7150000000, false},  // under 1 % of a long film
      {7200000000, 7000000000, true},
      {INT64_MIN, 1000000, false},  // the container declares nothing
      {4000000, INT64_MIN, false},  // nothing was read: the probe finds no stream instead
      {4000000, 4100000, false},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(n_proxy::SeemsCutShort(c.declared, c.read), c.cutShort)
        << c.declared << " " << c.read;
  }
}
