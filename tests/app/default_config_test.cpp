// The default configuration the programs carry as resource 105: its bytes and the
// seven presets it must give, every field.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "system/file.h"

namespace n_pov {
namespace {

// Loads resource 105 of type RT_RCDATA. The second member of the returned pair holds begin and end
// byte pointers. A null begin gives an empty string, which the byte test reports as not embedded.
std::string EmbeddedDefault() {
  const auto resource = n_system::LoadRcData(105, L"RT_RCDATA");
  if (!resource.second.begin) return std::string();
  return std::string(reinterpret_cast<const char*>(resource.second.begin),
                     reinterpret_cast<const char*>(resource.second.end));
}

TEST(DefaultConfiguration, IsOneLineOfUtf8WithDeclarationAndNoMark) {
  const std::string bytes = EmbeddedDefault();
  ASSERT_FALSE(bytes.empty()) << "resource 105 is not embedded";
  // An rfind starting at 0 can match only at the start, so this is a prefix test. With the
  // declaration first, no byte-order mark can come before it.
  EXPECT_EQ(
      bytes.rfind(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><kivo_encoder logging=\"0\"><presets><preset ",
          0),
      0u);
  // 25 is the length of "</presets></kivo_encoder>" (10 + 15 characters), so the text must end
  // exactly there.
  EXPECT_EQ(bytes.substr(bytes.size() - 25), "</presets></kivo_encoder>");
  // No carriage return, line feed or tab may appear anywhere, so the whole document is on one
  // line.
  EXPECT_EQ(bytes.find_first_of("\r\n\t"), std::string::npos);
  for (unsigned char c : bytes) EXPECT_LT(c, 0x80) << "the default is plain ASCII";
  // Only the last preset carries the ignored console attribute, only the first two mux.
  const std::size_t console = bytes.find(" console=\"0\"");
  EXPECT_NE(console, std::string::npos);
  // The first and the last match are the same position only when the attribute occurs exactly
  // once.
  EXPECT_EQ(bytes.find(" console="), bytes.rfind(" console="));
  // The console attribute comes after the start of the last "<preset ", so it belongs to the last
  // preset.
  EXPECT_GT(console, bytes.rfind("<preset "));
  // The first muxing element must be the one that closes the preset just before "normal", which is
  // the first preset.
  EXPECT_EQ(
      bytes.find("<muxing"),
      bytes.find(
          "<muxing container=\"mp4\" cmd=\"--optimize-pd\"/></preset><preset name=\"normal\""));
  // A second muxing element must close the preset just before "normal h265", which is the "normal"
  // preset.
  EXPECT_NE(
      bytes.find(
          "<muxing container=\"mp4\" cmd=\"--optimize-pd\"/></preset><preset name=\"normal h265\""),
      std::string::npos);
  std::size_t muxings = 0;
  // Each search starts one past the previous match, so every occurrence is counted once. The total
  // must be exactly two.
  for (std::size_t at = bytes.find("<muxing"); at != std::string::npos;
       at = bytes.find("<muxing", at + 1)) {
    ++muxings;
  }
  EXPECT_EQ(muxings, 2u);
}

// Mirrors the Preset fields in the order of the initialisers below. The cmd strings keep the
// leading space the reader adds, and an empty muxCmd marks a preset without a muxing element.
struct t_Expected {
  const wchar_t* name;
  const wchar_t* suffix;
  bool on;
  int quality, compression, speed;
  bool streaming;
  const wchar_t* audioCmd;
  int encoderTool, bitDepth, passCount;
  unsigned maxWidth, maxHeight, baseBitrate, maxBitrate;
  const wchar_t* muxCmd;
  const wchar_t* videoCmd;
};

TEST(DefaultConfiguration, GivesTheSevenPresets) {
  // encoderTool follows the tool and the depth: 0 is x264 at 8 bits, 2 is x265 at 8 bits, 3 is
  // x265 at 10 bits. Presets one to three are on, the rest are off.
  const t_Expected expected[] = {
      {L"preview", L"_preview", true, 7, 14, 6, true, L" -br 60000", 0, 8, 2, 480, 360, 0, 0,
       L" --optimize-pd",
       L" --preset placebo --no-mbtree --ratetol 100.0 --keyint 60 --ref 3 --bitrate 500 --level "
       L"4.1 "
       L"--vbv-bufsize 50000 --vbv-maxrate 62500"},
      {L"normal", L"_normal", true, 11, 9, 3, true, L" -q 0.5", 0, 8, 2, 1280, 960, 1500, 3500,
       L" --optimize-pd",
       L" --preset placebo --no-mbtree --ratetol 100.0 --keyint 60 --ref 4 --level 4.1 "
       L"--vbv-bufsize 50000 "
       L"--vbv-maxrate 62500"},
      {L"normal h265", L"_normal.h265", true, 12, 9, 1, false, L" -q 0.5", 2, 8, 2, 1280, 960, 1500,
       3500, L"", L" --preset slow --bframes 4 --ref 4"},
      {L"deluxe", L"_deluxe", false, 14, 5, 4, false, L" -q 1.0", 0, 8, 1, 0, 0, 0, 0, L"",
       L" --crf 12 --preset placebo --no-mbtree --deblock 0:-1"},
      {L"deluxe h265", L"_deluxe.h265", false, 15, 7, 1, false, L" -q 1.0", 3, 10, 1, 0, 0, 0, 0,
       L"", L" --crf 12 --preset slow"},
      {L"express", L"_express", false, 7, 7, 10, false, L" -q 0.5", 0, 8, 1, 0, 0, 1500, 5000, L"",
       L" --preset fast --deblock 1:0 --bframes 4 --b-adapt 1 --rc-lookahead 36 --ref 3 --level "
       L"4.1 "
       L"--vbv-bufsize 50000 --vbv-maxrate 62500"},
      {L"lossless", L"_lossless", false, 16, 3, 8, false, L" -q 1.0", 0, 8, 1, 0, 0, 0, 0, L"",
       L" --crf 0 --preset placebo --log-level none --quiet"},
  };

  const std::string bytes = EmbeddedDefault();
  pugi::xml_document document;
  // The raw resource bytes are handed to pugixml, which decodes the declared UTF-8 itself.
  ASSERT_TRUE(document.load_buffer(bytes.data(), bytes.size()));
  Configuration configuration;
  t_DocumentReport report;
  ASSERT_TRUE(ReadConfiguration(document, configuration, &report));
  // The default must keep all of its presets, not merely enough to load.
  EXPECT_TRUE(report.dropped.empty());
  EXPECT_FALSE(configuration.logging);
  ASSERT_EQ(configuration.presets.size(), 7u);

  // The loop runs to 7 safely, because the ASSERT_EQ above already stopped the test if there are
  // fewer presets.
  for (std::size_t i = 0; i < 7; ++i) {
    const t_Expected& e = expected[i];
    const Preset& p = configuration.presets[i];
    // Every failure inside this iteration names the preset it concerns.
    SCOPED_TRACE(testing::PrintToString(std::wstring(e.name)));
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.suffix, e.suffix);
    EXPECT_EQ(p.on, e.on);
    EXPECT_EQ(p.quality, e.quality);
    EXPECT_EQ(p.compression, e.compression);
    EXPECT_EQ(p.speed, e.speed);
    EXPECT_EQ(p.streaming, e.streaming);
    EXPECT_EQ(p.audioCmd, e.audioCmd);
    EXPECT_EQ(p.videoCmd, e.videoCmd);
    EXPECT_EQ(p.muxCmd, e.muxCmd);
    EXPECT_EQ(p.encoderTool, e.encoderTool);
    EXPECT_EQ(p.bitDepth, e.bitDepth);
    EXPECT_EQ(p.passCount, e.passCount);
    EXPECT_EQ(p.maxWidth, e.maxWidth);
    EXPECT_EQ(p.maxHeight, e.maxHeight);
    EXPECT_EQ(p.baseBitrate, e.baseBitrate);
    EXPECT_EQ(p.maxBitrate, e.maxBitrate);
    // The same for all seven.
    EXPECT_EQ(p.colorSpace, 1);
    EXPECT_EQ(p.subsampling, 2);
    EXPECT_EQ(p.standard, -1);
    EXPECT_EQ(p.inputRange, 0);
    EXPECT_EQ(p.outputRange, 0);
    EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kSpline);
    // muxerTool is 5 even for the presets that have no muxing element.
    EXPECT_EQ(p.muxerTool, 5);
  }
}

TEST(DefaultConfiguration, IsWhatTheProgramLoadsWithoutOtherSources) {
  // Nothing beside the test program and no .xml argument: the embedded default wins.
  Configuration configuration;
  t_ConfigurationReport report;
  // Winner() points at the source whose configuration was used. It is asserted non-null before it
  // is dereferenced.
  ASSERT_TRUE(LoadConfiguration(configuration, &report));
  ASSERT_NE(report.Winner(), nullptr);
  EXPECT_EQ(report.Winner()->location, L"embedded");
  EXPECT_EQ(static_cast<int>(report.Winner()->kind), static_cast<int>(t_SourceKind::kEmbedded));
  EXPECT_EQ(configuration.presets.size(), 7u);

  Configuration plain;
  // The overload without a report must reach the same seven presets.
  ASSERT_TRUE(LoadConfiguration(plain));
  EXPECT_EQ(plain.presets.size(), 7u);
}

}  // namespace
}  // namespace n_pov
