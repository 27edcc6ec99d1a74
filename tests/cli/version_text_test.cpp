// The text of `kivo-encoder version` from what the build knew and what the tools answered.
#include <gtest/gtest.h>

#include "cli/version_text.h"

namespace n_pov {
namespace {

// Each name heads one line of the tool list in the order of this table, padded to a common column.
// The report's entries and the build facts' four library versions are matched to it by position.
const wchar_t* const kNames[kToolCount] = {
    L"x264-8",          L"x264-10", L"x265-8",           L"x265-10",           L"neroAAC",
    L"lsmash",          L"zizivav", L"libavcodec.so.59", L"libavformat.so.59", L"libavutil.so.57",
    L"libswscale.so.6",
};

// Every figure here appears in the native expected text: "1.4.6" as the program's version and
// beside the built-in tools, "5.1.9" as the FFmpeg version, and the four library versions in table
// order.
const t_BuildFacts kNative = {"1.4.6", 0,       true,
                              false,   "5.1.9", {"59.37.100", "59.27.100", "57.28.100", "6.7.100"}};

// Setting ended is what separates a finished tool from one still running. A default answer, as in
// silent below, reads as "no answer within 30 s" instead.
t_ToolAnswer Answered(std::uint32_t exitCode, const std::string& output,
                      const std::string& errors) {
  t_ToolAnswer answer;
  answer.ended = true;
  answer.exitCode = exitCode;
  answer.output = output;
  answer.errors = errors;
  return answer;
}

TEST(VersionText, AnswerLineIsTheFirstLineOrSaysWhyThereIsNone) {
  // The start error number is only echoed in the line, as "cannot be started (error 13)".
  t_ToolAnswer unstarted;
  unstarted.startError = 13;
  t_ToolAnswer silent;  // still running at the deadline
  const struct {
    const char* what;
    t_ToolAnswer answer;
    const char* line;
  } cases[] = {
      {"x264 on standard output",
       Answered(0, "x264 0.164.3095 baee400\n(libswscale 6.7.100)\n", "ignored\n"),
       "x264 0.164.3095 baee400"},
      {"x265 on standard error, tagged",
       Answered(0, "", "x265 [info]: HEVC encoder version 3.5+1\nx265 [info]: build info\n"),
       "x265 HEVC encoder version 3.5+1"},
      {"blank lines and blanks around", Answered(0, "\r\n  \n\t v 1.2 \r\nnext\n", ""), "v 1.2"},
      {"a bracket that is no level tag", Answered(0, "tool [1.2]: x\n", ""), "tool [1.2]: x"},
      {"a tag after the second word", Answered(0, "a b [info]: c\n", ""), "a b [info]: c"},
      {"the native entry without its encoder",
       Answered(127, "", "cannot start x265 from /usr/bin or /usr/local/bin: No such file\n"),
       "not available (exit code 127): cannot start x265 from /usr/bin or /usr/local/bin: No such "
       "file"},
      {"a failure on standard output", Answered(2, "bad option\n", ""),
       "not available (exit code 2): bad option"},
      {"a failure without a word", Answered(1, "", ""), "not available (exit code 1)"},
      {"success without a word", Answered(0, "\n", ""), "gave no version (exit code 0)"},
      {"cannot be started", unstarted, "cannot be started (error 13)"},
      {"no answer in time", silent, "no answer within 30 s"},
  };
  // The second argument to AnswerLine is the deadline in seconds, and it appears only in the "no
  // answer within" wording.
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerLine(c.answer, 30), c.line) << c.what;
  }
}

// Builds a report of a successful unpacking into a temporary folder. Only the four encoders get
// answers; the other seven have none, so their lines must come from the build facts.
t_ToolVersionReport NativeReport() {
  t_ToolVersionReport report;
  report.unpacked = true;
  report.tools.resize(kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    report.tools[i].path = std::wstring(L"/tmp/TEMP Kivo Encoder/") + kNames[i];
  }
  // Indexes 0 and 1 are the x264 builds, answering on standard output. Indexes 2 and 3 are x265,
  // answering on standard error with a level tag that AnswerLine drops.
  for (std::size_t i = 0; i < 4; ++i) {
    report.tools[i] = i < 2 ? Answered(0, "x264 0.164.3095 baee400\n", "")
                            : Answered(0, "", "x265 [info]: HEVC encoder version 3.5\n");
  }
  return report;
}

// Encoders show their answer's first line, the built-in tools show the build's version, and the
// libraries show their own version with the FFmpeg version.
TEST(VersionText, NativeProgramWithTheSystemsEncoders) {
  EXPECT_EQ(VersionText(kNative, NativeReport(), kNames, 30),
            "kivo-encoder 1.4.6\n"
            "\n"
            "tools a task runs:\n"
            "  x264-8             x264 0.164.3095 baee400\n"
            "  x264-10            x264 0.164.3095 baee400\n"
            "  x265-8             x265 HEVC encoder version 3.5\n"
            "  x265-10            x265 HEVC encoder version 3.5\n"
            "  neroAAC            1.4.6, built with the program\n"
            "  lsmash             1.4.6, built with the program\n"
            "  zizivav            1.4.6, built with the program\n"
            "  libavcodec.so.59   59.37.100 (FFmpeg 5.1.9)\n"
            "  libavformat.so.59  59.27.100 (FFmpeg 5.1.9)\n"
            "  libavutil.so.57    57.28.100 (FFmpeg 5.1.9)\n"
            "  libswscale.so.6    6.7.100 (FFmpeg 5.1.9)\n"
            "x264 and x265 are the system's.\n");
}

TEST(VersionText, EditionCopiesBesideTheProgramTestToolsAndNoUnpacking) {
  // With edition 64 the text gains an edition line after the version. This build's facts also turn
  // each unanswered non-encoder into "a test tool", with a closing note.
  const t_BuildFacts windows = {"2.0.1", 64, false, true, "", {"", "", "", ""}};
  t_ToolVersionReport report = NativeReport();
  // A copy beside the program appends its path after the tool's line. For lsmash, which has no
  // answer, the line itself reads "the user's own".
  report.tools[1].besideProgram = true;
  report.tools[1].path = L"C:\\bin\\x264-10.exe";
  // Exit code 127 with a message gives the usual "not available" line, like the AnswerLine cases
  // above.
  report.tools[2] = Answered(127, "", "cannot start x265\n");
  report.tools[5].besideProgram = true;
  report.tools[5].path = L"C:\\bin\\lsmash.exe";
  const std::string text = VersionText(windows, report, kNames, 30);
  EXPECT_EQ(
      text.rfind("kivo-encoder 2.0.1\nedition 64: Kivo Encoder 64, for 64-bit Windows\n\n", 0), 0u)
      << text;
  for (const char* line : {
           "\n  x264-10            x264 0.164.3095 baee400 (the copy beside the program: "
           "C:\\bin\\x264-10.exe)\n",
           "\n  x265-8             not available (exit code 127): cannot start x265\n",
           "\n  neroAAC            a test tool\n",
           "\n  lsmash             the user's own (the copy beside the program: "
           "C:\\bin\\lsmash.exe)\n",
           "\n  libswscale.so.6    a test tool\n"
           "This build's archive holds test tools in place of the real ones.\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
  // The footer naming the system's encoders belongs to the native facts only.
  EXPECT_EQ(text.find("system's"), std::string::npos) << text;

  // Nothing unpacked: the encoders are unknown, the rest is what the build knew.
  t_ToolVersionReport failed;
  // A report that is not unpacked carries only an error number. The four encoders then read
  // "unknown" with that number, while the rest still come from the build facts.
  failed.error = 28;
  const std::string none = VersionText(kNative, failed, kNames, 30);
  EXPECT_NE(none.find("\n  x265-10            unknown: the tools could not be unpacked (error 28)\n"
                      "  neroAAC            1.4.6, built with the program\n"),
            std::string::npos)
      << none;
  EXPECT_NE(none.find("\n  libavutil.so.57    57.28.100 (FFmpeg 5.1.9)\n"), std::string::npos)
      << none;
}

}  // namespace
}  // namespace n_pov
