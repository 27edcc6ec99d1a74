// The muxer's command line: inputs with their rate, language and default flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle/lsmash/mux_options.h"

using namespace n_pov;

// Covers ParseMuxOptions, which reads a whole command line, and ParseMuxInput, which reads one
// input argument. The same error string is reused across calls and is only printed when a check
// fails.
TEST(MuxCommandLine, SplitsTheRateFromThePath) {
  n_mux::t_MuxOptions o;
  std::string error;
  ASSERT_TRUE(
      n_mux::ParseMuxOptions({"--optimize-pd", "-i", "/t/TEMP Kivo Encoder/v0.264?fps=30000/1001",
                              "-i", "/t/v?1.hevc?fps=25/1", "-i", "/t/a0.aac", "-o", "/t/out.mp4"},
                             o, error))
      << error;
  // Only "-i" values become inputs; "--optimize-pd" adds no input but sets indexFirst.
  ASSERT_EQ(o.inputs.size(), 3u);
  EXPECT_TRUE(o.indexFirst);
  EXPECT_EQ(o.inputs[0].path, "/t/TEMP Kivo Encoder/v0.264");
  EXPECT_EQ(o.inputs[0].fpsNumerator, 30000u);
  EXPECT_EQ(o.inputs[0].fpsDenominator, 1001u);
  // The path is split at the "?" that opens "fps=", so the earlier "?" in "v?1" stays part of the
  // file name.
  EXPECT_EQ(o.inputs[1].path, "/t/v?1.hevc");
  EXPECT_EQ(o.inputs[1].fpsNumerator, 25u);
  EXPECT_EQ(o.inputs[2].path, "/t/a0.aac");
  // An input with no "?fps=" keeps a numerator of 0, no language and no default flag.
  EXPECT_EQ(o.inputs[2].fpsNumerator, 0u);
  EXPECT_EQ(o.inputs[2].language, "");
  EXPECT_FALSE(o.inputs[2].defaultTrack);
  EXPECT_EQ(o.output, "/t/out.mp4");
  // An audio track's language and default flag; a "?" that opens no option is the name's.
  struct t_Track {
    const char* argument;
    const char* path;
    const char* language;
    bool defaultTrack;
  } tracks[] = {{"/t/a1.aac?lang=deu&default=1", "/t/a1.aac", "deu", true},
                {"/t/a1.aac?default=1&lang=eng", "/t/a1.aac", "eng", true},
                {"/t/a1.aac?lang=jpn", "/t/a1.aac", "jpn", false},
                {"/t/what?lang.aac", "/t/what?lang.aac", "", false},
                {"/t/a?b.aac?default=0", "/t/a?b.aac", "", false}};
  for (const t_Track& t : tracks) {
    n_mux::t_MuxInput input;
    ASSERT_TRUE(n_mux::ParseMuxInput(t.argument, input, error)) << t.argument << ": " << error;
    EXPECT_EQ(input.path, t.path) << t.argument;
    EXPECT_EQ(input.language, t.language) << t.argument;
    EXPECT_EQ(input.defaultTrack, t.defaultTrack) << t.argument;
  }
  // Each list is refused for one reason: an upper-case or two-letter language, a default other
  // than 0 or 1, a trailing "&", an unknown key, a zero, non-numeric or half-written rate, an
  // empty path, a missing "-o" or "-i", an unknown option, or an "-i" with no value.
  const std::vector<std::vector<std::string>> bad = {
      {"-i", "a.aac?lang=DEU", "-o", "x.mp4"},
      {"-i", "a.aac?lang=de", "-o", "x.mp4"},
      {"-i", "a.aac?default=2", "-o", "x.mp4"},
      {"-i", "a.aac?lang=deu&", "-o", "x.mp4"},
      {"-i", "a.aac?lang=deu&title=x", "-o", "x.mp4"},
      {"-i", "a.264?fps=0/1", "-o", "x.mp4"},
      {"-i", "a.264?fps=x", "-o", "x.mp4"},
      {"-i", "a.264?fps=30/", "-o", "x.mp4"},
      {"-i", "?fps=25/1", "-o", "x.mp4"},
      {"-i", "a.264"},
      {"-o", "x.mp4"},
      {"-i", "a.264", "-o", "x.mp4", "--fast"},
      {"-i"},
  };
  for (const auto& args : bad) {
    n_mux::t_MuxOptions r;
    EXPECT_FALSE(n_mux::ParseMuxOptions(args, r, error)) << args[0] << " " << args[1];
  }
}
