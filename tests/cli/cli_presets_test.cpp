// The console program's dispatcher and its presets command, run in-process with chosen
// sources: exit statuses, the JSON text, the explanation when nothing loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/json_text.h"
#include "cli/presets_command.h"

namespace n_pov {
namespace {

// Keeps each stream's text apart, so the tests can require results on Out only and usage errors on
// Err only.
class Captured : public CliOutput {
 public:
  void Out(const std::string& text) override { out += text; }
  void Err(const std::string& text) override { err += text; }
  std::string out, err;
};

TEST(CliJson, StringsEscapeQuotesBackslashesAndControlCharacters) {
  const struct {
    std::wstring in;
    std::string out;
  } cases[] = {
      {L"plain", "\"plain\""},
      {L"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::wstring(L"\x01\t\n\x1F\x7F", 5), "\"\\u0001\\u0009\\u000A\\u001F\\u007F\""},
      {std::wstring(1, L'\0'), "\"\\u0000\""},
      {L"caf\x00E9 \x20AC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {L"/<>&", "\"/<>&\""},
  };
  // PrintToString shows a failing wide input in readable form.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << testing::PrintToString(c.in);

  // The same code point is built as a surrogate pair where wchar_t is 2 bytes and as a single unit
  // where it is 4 bytes. Both forms must give the same four UTF-8 bytes.
  std::wstring astral;  // U+1F600 however wchar_t holds it
  if (sizeof(wchar_t) == 2) {
    astral = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  } else {
    astral = {static_cast<wchar_t>(0x1F600)};
  }
  EXPECT_EQ(JsonString(astral), "\"\xF0\x9F\x98\x80\"");
  // A lone high surrogate does not stop the conversion: the expected output has three bytes in its
  // place, and the following x is still written.
  EXPECT_EQ(Utf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x"),
            "\xEF\xBF\xBDx");  // lone surrogate
}

// Owns the embedded bytes, so embeddedBegin and embeddedEnd point into this object's own string
// and stay valid only while it lives. An empty string leaves those pointers unset, which later
// reads as "the program carries no embedded configuration". arguments starts with the program
// name, as argv would.
struct Sources {
  explicit Sources(const std::string& embedded) : bytes(embedded) {
    sources.arguments = {L"kivo-encoder"};
    if (!bytes.empty()) {
      sources.embeddedBegin = reinterpret_cast<const std::uint8_t*>(bytes.data());
      sources.embeddedEnd = sources.embeddedBegin + bytes.size();
    }
  }
  std::string bytes;
  ConfigurationSources sources;
};

// The first preset is kept. The second is dropped because quality 17 is above 16, and the third
// because it has no name. The first also tests entity decoding in the name, the collapse of the
// doubled space in the audio command, and the removal of --input-range pc from the video command.
const char kTwoPresets[] =
    "<kivo_encoder logging=\"1\"><presets>"
    "<preset name=\"q&quot;&#1;\xC3\xA9\" suffix=\"_q\" on=\"1\">"
    "<hint quality=\"1\" compression=\"2\" speed=\"3\" streaming=\"1\"/><audio cmd=\"-q  1\"/>"
    "<video tool=\"X265\" use_10bit=\"1\" pass_count=\"2\" base_bitrate=\"1\" max_bitrate=\"2\" "
    "max_width=\"640\" "
    "max_height=\"480\" resize_method=\"Point\" cmd=\"--output-csp i422 --colormatrix bt709 "
    "--range pc --input-range pc\"/>"
    "<muxing container=\"none\" cmd=\"x\"/></preset>"
    "<preset name=\"bad\" suffix=\"_b\" on=\"1\"><hint quality=\"17\" compression=\"2\" "
    "speed=\"3\" streaming=\"1\"/></preset>"
    "<preset suffix=\"_c\"/>"
    "</presets></kivo_encoder>";

// From the expected text: X265 with use_10bit gives encoderTool 3 and bitDepth 10. i422 gives
// subsampling 1, bt709 gives standard 1, and pc gives both ranges 1. Container "none" empties
// muxCmd and gives muxerTool 255. Each dropped preset is listed with its index among all presets,
// not among the kept ones.
TEST(CliPresets, JsonListsEveryFieldAndTheDroppedPresets) {
  Sources s(kTwoPresets);
  Captured output;
  // ASSERT ends the test on failure and prints whatever was written to standard error.
  ASSERT_EQ(PresetsCommand({L"--json"}, s.sources, output), kExitSuccess) << output.err;
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(
      output.out,
      "{\"source\": \"embedded\", \"logging\": true, \"presets\": [{\"name\": "
      "\"q\\\"\\u0001\xC3\xA9\", "
      "\"suffix\": \"_q\", \"audioCmd\": \" -q 1\", \"videoCmd\": \" --output-csp i422 "
      "--colormatrix bt709 "
      "--range pc\", \"muxCmd\": \"\", \"maxWidth\": 640, \"maxHeight\": 480, \"baseBitrate\": 1, "
      "\"maxBitrate\": 2, \"passCount\": 2, \"bitDepth\": 10, \"colorSpace\": 1, \"subsampling\": "
      "1, "
      "\"standard\": 1, \"inputRange\": 1, \"outputRange\": 1, \"resizeMethod\": 0, \"on\": true, "
      "\"encoderTool\": 3, \"muxerTool\": 255, \"quality\": 1, \"compression\": 2, \"speed\": 3, "
      "\"streaming\": true}], \"dropped\": [{\"index\": 1, \"name\": \"bad\", \"reason\": \"hint "
      "quality is "
      "above 16\"}, {\"index\": 2, \"name\": \"\", \"reason\": \"the name is missing or "
      "empty\"}]}\n");
}

TEST(CliPresets, TextNamesTheSourceAndTheDroppedPresets) {
  Sources s(kTwoPresets);
  Captured output;
  ASSERT_EQ(PresetsCommand({}, s.sources, output), kExitSuccess);
  // rfind(text, 0) == 0 tests for a prefix: the plain output must begin with the source and the
  // logging line.
  EXPECT_EQ(output.out.rfind("source: embedded\nlogging: on\n", 0), 0u) << output.out;
  EXPECT_NE(output.out.find("\n  standard      1 (bt709)\n"), std::string::npos) << output.out;
  EXPECT_NE(output.out.find("\n  encoderTool   3 (x265-10.exe)\n"), std::string::npos)
      << output.out;
  EXPECT_NE(output.out.find("dropped:\n  preset 1 \"bad\": hint quality is above 16\n"
                            "  preset 2: the name is missing or empty\n"),
            std::string::npos)
      << output.out;
}

// Each source is tried in order (argument file, file beside the program, embedded), and each gets
// one line giving its reason. Nothing is written to standard output, and the status is
// kExitNoConfiguration.
TEST(CliPresets, NoUsableSourceExplainsEachAndExitsThree) {
  Sources s("");
  // The file name follows the program name in arguments, as on a real command line, and
  // PresetsCommand also gets it in its own argument list.
  s.sources.arguments.push_back(L"/nonexistent/folder/mine.xml");
  s.sources.besideProgram = L"/nonexistent/folder/Kivo Encoder.config.xml";
  Captured output;
  EXPECT_EQ(PresetsCommand({L"/nonexistent/folder/mine.xml", L"--json"}, s.sources, output),
            kExitNoConfiguration);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err,
            "kivo-encoder: no usable configuration; tried:\n"
            "  /nonexistent/folder/mine.xml: could not be read: File was not found\n"
            "  /nonexistent/folder/Kivo Encoder.config.xml: could not be read: File was not found\n"
            "  embedded: the program carries no embedded configuration\n");

  // A source whose only preset is dropped counts as unusable. on="2" breaks the rule that on must
  // be 0 or 1.
  Sources dropped(
      "<kivo_encoder><presets><preset name=\"x\" suffix=\"_x\" "
      "on=\"2\"/></presets></kivo_encoder>");
  Captured second;
  EXPECT_EQ(PresetsCommand({}, dropped.sources, second), kExitNoConfiguration);
  EXPECT_NE(second.err.find("  embedded: its only preset was dropped\n"
                            "    preset 0 \"x\": \"on\" is missing or not 0 or 1\n"),
            std::string::npos)
      << second.err;
}

// Help wins even after a file name. An unknown option is a usage error, as is a name that does not
// end in .xml or that is nothing but ".xml".
TEST(CliPresets, UsageErrorsAndHelp) {
  Sources s(kTwoPresets);
  const struct {
    std::vector<std::wstring> arguments;
    int status;
    const char* out;  // the beginning of standard output, or of standard error when failing
  } cases[] = {
      {{L"--help"}, kExitSuccess, "usage: kivo-encoder presets [CONFIG.xml ...] [--json]\n"},
      {{L"x.xml", L"-h"}, kExitSuccess, "usage: kivo-encoder presets"},
      {{L"--jsn"}, kExitUsage, "kivo-encoder presets: unknown option --jsn\n"},
      {{L"notes.txt"},
       kExitUsage,
       "kivo-encoder presets: notes.txt is not a configuration file name"},
      {{L".xml"}, kExitUsage, "kivo-encoder presets: .xml is not a configuration file name"},
  };
  for (const auto& c : cases) {
    Captured output;
    EXPECT_EQ(PresetsCommand(c.arguments, s.sources, output), c.status);
    // Successful cases are read from standard output and failing ones from standard error, and
    // only their beginning is compared.
    const std::string& text = c.status == kExitSuccess ? output.out : output.err;
    EXPECT_EQ(text.rfind(c.out, 0), 0u) << text;
  }
}

// The first argument is the program name. Without a command the result is a usage error, and a
// misspelt command is named in quotes.
TEST(CliDispatcher, RoutesToCommandsAndRejectsUnknownOnes) {
  const struct {
    std::vector<std::wstring> commandLine;
    int status;
    bool toOut;
    const char* text;
  } cases[] = {
      {{L"kivo-encoder"}, kExitUsage, false, "usage: kivo-encoder COMMAND"},
      {{L"kivo-encoder", L"--help"}, kExitSuccess, true, "usage: kivo-encoder COMMAND"},
      {{L"kivo-encoder", L"encdoe"}, kExitUsage, false, "kivo-encoder: unknown command \"encdoe\""},
      {{L"kivo-encoder", L"presets", L"--help"}, kExitSuccess, true, "usage: kivo-encoder presets"},
      {{L"kivo-encoder", L"presets", L"--bad"},
       kExitUsage,
       false,
       "kivo-encoder presets: unknown option"},
      // A lone "-" is a name to every command, never an option.
      {{L"kivo-encoder", L"presets", L"-"},
       kExitUsage,
       false,
       "kivo-encoder presets: - is not a configuration file name"},
      {{L"kivo-encoder", L"probe", L"-"},
       kExitUsage,
       false,
       "kivo-encoder probe: name one source file"},
      {{L"kivo-encoder", L"probe", L"-j"},
       kExitUsage,
       false,
       "kivo-encoder probe: unknown option -j"},
      {{L"kivo-encoder", L"probe", L"a.avi", L"-h"},
       kExitSuccess,
       true,
       "usage: kivo-encoder probe"},
  };
  // Every case also requires the other stream to stay empty, so no command writes to both streams.
  for (const auto& c : cases) {
    Captured output;
    EXPECT_EQ(RunCommandLine(c.commandLine, output), c.status);
    const std::string& text = c.toOut ? output.out : output.err;
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_EQ((c.toOut ? output.err : output.out), "");
  }
  // Top-level help must list the presets command on its own indented line.
  Captured help;
  RunCommandLine({L"kivo-encoder", L"--help"}, help);
  EXPECT_NE(help.out.find("\n  presets "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace n_pov
