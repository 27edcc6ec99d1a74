// The presets command, run in-process with chosen sources: exit statuses, the JSON and plain
// texts, the explanation when nothing loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/presets_command.h"
#include "tests/cli/captured_output.h"

namespace n_pov {
namespace {

using n_test::t_Captured;

// The embedded pointers refer to this object's own string and are valid only while it lives. With
// an empty string they stay unset, which means no embedded configuration. arguments begins with
// the program name, as argv does.
struct t_Sources {
  explicit t_Sources(const std::string& embedded) : bytes(embedded) {
    sources.arguments = {L"kivo-encoder"};
    if (!bytes.empty()) {
      sources.embeddedBegin = reinterpret_cast<const std::uint8_t*>(bytes.data());
      sources.embeddedEnd = sources.embeddedBegin + bytes.size();
    }
  }
  std::string bytes;
  t_ConfigurationSources sources;
};

// Three presets: one kept, one dropped for quality 17 (above 16), one dropped for a missing name.
// The kept one tests entity decoding in its name, collapse of repeated spaces in commands, and
// removal of --input-range pc.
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

// From the expected JSON: X265 with use_10bit gives encoderTool 3 and bitDepth 10. i422 gives
// subsampling 1, and container "none" empties muxCmd and gives muxerTool 255. Dropped presets keep
// their index among all presets.
TEST(CliPresets, JsonListsEveryFieldAndTheDroppedPresets) {
  t_Sources s(kTwoPresets);
  t_Captured output;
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

// The plain form puts the source and logging first, labels number codes with their meaning, and
// lists dropped presets as index, name and reason.
TEST(CliPresets, TextNamesTheSourceAndTheDroppedPresets) {
  t_Sources s(kTwoPresets);
  t_Captured output;
  ASSERT_EQ(PresetsCommand({}, s.sources, output), kExitSuccess);
  EXPECT_EQ(output.out.rfind("source: embedded\nlogging: on\n", 0), 0u) << output.out;
  EXPECT_NE(output.out.find("\n  standard      1 (bt709)\n"), std::string::npos) << output.out;
  EXPECT_NE(output.out.find("\n  encoderTool   3 (x265-10.exe)\n"), std::string::npos)
      << output.out;
  EXPECT_NE(output.out.find("dropped:\n  preset 1 \"bad\": hint quality is above 16\n"
                            "  preset 2: the name is missing or empty\n"),
            std::string::npos)
      << output.out;
}

// All three sources fail and each is reported on its own line in the order tried. Standard output
// stays empty.
TEST(CliPresets, NoUsableSourceExplainsEachAndExitsThree) {
  t_Sources s("");
  s.sources.arguments.push_back(L"/nonexistent/folder/mine.xml");
  s.sources.besideProgram = L"/nonexistent/folder/Kivo Encoder.config.xml";
  t_Captured output;
  EXPECT_EQ(PresetsCommand({L"/nonexistent/folder/mine.xml", L"--json"}, s.sources, output),
            kExitNoConfiguration);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err,
            "kivo-encoder: no usable configuration; tried:\n"
            "  /nonexistent/folder/mine.xml: could not be read: File was not found\n"
            "  /nonexistent/folder/Kivo Encoder.config.xml: could not be read: File was not found\n"
            "  embedded: the program carries no embedded configuration\n");

  // A source whose only preset is dropped is still unusable: on must be 0 or 1.
  t_Sources dropped(
      "<kivo_encoder><presets><preset name=\"x\" suffix=\"_x\" "
      "on=\"2\"/></presets></kivo_encoder>");
  t_Captured second;
  EXPECT_EQ(PresetsCommand({}, dropped.sources, second), kExitNoConfiguration);
  EXPECT_NE(second.err.find("  embedded: its only preset was dropped\n"
                            "    preset 0 \"x\": \"on\" is missing or not 0 or 1\n"),
            std::string::npos)
      << second.err;
}

// -h wins even after a file name. Names must end in .xml and must be longer than ".xml" alone.
TEST(CliPresets, UsageErrorsAndHelp) {
  t_Sources s(kTwoPresets);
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
    t_Captured output;
    EXPECT_EQ(PresetsCommand(c.arguments, s.sources, output), c.status);
    // Success is read from standard output and failure from standard error, and only the prefix is
    // compared.
    const std::string& text = c.status == kExitSuccess ? output.out : output.err;
    EXPECT_EQ(text.rfind(c.out, 0), 0u) << text;
  }
}

}  // namespace
}  // namespace n_pov
