// One preset element into one record: every rule, in the order the rules are tested.
// Each case edits one valid preset and says which rule, if any, drops it.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "system/text.h"

namespace n_pov {
namespace {

// This preset passes every rule. Each case edits a substring that occurs once in it. The audio cmd
// holds two spaces to show that the reader collapses runs of spaces and prefixes one space.
const wchar_t kValidPreset[] =
    L"<preset name=\"p\" suffix=\"_p\" on=\"1\">"
    L"<hint quality=\"1\" compression=\"2\" speed=\"3\" streaming=\"0\"/>"
    L"<audio cmd=\"-q  0.5\"/>"
    L"<video tool=\"x264\" bit_depth=\"8\" pass_count=\"2\" base_bitrate=\"1500\" "
    L"max_bitrate=\"3500\" "
    L"max_width=\"1280\" max_height=\"960\" resize_method=\"spline\" cmd=\"--crf 20\"/>"
    L"<muxing container=\"mp4\" cmd=\"--optimize-pd\"/>"
    L"</preset>";

using t_Edits = std::vector<std::pair<std::wstring, std::wstring>>;

// Applies the edits in order to a fresh copy, each replacing the first match. A later edit
// therefore sees the result of the earlier ones. A pattern that is not found records a failure and
// is skipped, so a typo cannot silently test the unedited preset. Replacing with an empty string
// removes an attribute or element.
std::wstring Edited(const t_Edits& edits) {
  std::wstring text = kValidPreset;
  for (const auto& edit : edits) {
    const std::size_t at = text.find(edit.first);
    if (at == std::wstring::npos) {
      ADD_FAILURE() << "fixture has no " << testing::PrintToString(edit.first);
      continue;
    }
    text.replace(at, edit.first.size(), edit.second);
  }
  return text;
}

// Runs the checked reader for the fault and fills preset from that call. It then runs the bool
// reader on a separate record: that reader must return true exactly when the fault is kNone.
t_PresetFault Read(const std::wstring& text, Preset& preset) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(text.c_str())) << testing::PrintToString(text);
  const t_PresetFault fault = ReadPresetChecked(document.child(L"preset"), preset);
  Preset again;
  EXPECT_EQ(ReadPreset(document.child(L"preset"), again), fault == t_PresetFault::kNone);
  return fault;
}

// The colour fields come out as 1, 2, -1, 0 and 0 although no attribute sets them. x264 at 8 bits
// gives encoderTool 0, and mp4 gives muxerTool 5. Every command gets a leading space, and the
// double space in the audio cmd becomes one.
TEST(PresetReader, ValidPresetFillsEveryField) {
  Preset p;
  ASSERT_EQ(static_cast<int>(Read(kValidPreset, p)), static_cast<int>(t_PresetFault::kNone));
  EXPECT_EQ(p.name, L"p");
  EXPECT_EQ(p.suffix, L"_p");
  // "-q  0.5" in the attribute becomes " -q 0.5": runs collapse to one space and one space is
  // prefixed.
  EXPECT_EQ(p.audioCmd, L" -q 0.5");
  EXPECT_EQ(p.videoCmd, L" --crf 20");
  EXPECT_EQ(p.muxCmd, L" --optimize-pd");
  EXPECT_EQ(p.maxWidth, 1280u);
  EXPECT_EQ(p.maxHeight, 960u);
  EXPECT_EQ(p.baseBitrate, 1500u);
  EXPECT_EQ(p.maxBitrate, 3500u);
  EXPECT_EQ(p.passCount, 2);
  EXPECT_EQ(p.bitDepth, 8);
  EXPECT_EQ(p.colorSpace, 1);
  EXPECT_EQ(p.subsampling, 2);
  EXPECT_EQ(p.standard, -1);
  EXPECT_EQ(p.inputRange, 0);
  EXPECT_EQ(p.outputRange, 0);
  EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kSpline);
  EXPECT_TRUE(p.on);
  EXPECT_EQ(p.encoderTool, 0);
  EXPECT_EQ(p.muxerTool, 5);
  EXPECT_EQ(p.quality, 1);
  EXPECT_EQ(p.compression, 2);
  EXPECT_EQ(p.speed, 3);
  EXPECT_FALSE(p.streaming);
}

// what labels the trace, and edits are applied to kValidPreset. check runs only when the expected
// fault is kNone and check is non-null.
struct t_Case {
  const char* what;
  t_Edits edits;
  t_PresetFault fault;
  std::function<void(const Preset&)> check;  // for cases that pass
};

// Each case reads into a fresh Preset. On a mismatch, the text of the expected fault is printed
// beside the numbers.
void RunCases(const std::vector<t_Case>& cases) {
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.what);
    Preset preset;
    EXPECT_EQ(static_cast<int>(Read(Edited(c.edits), preset)), static_cast<int>(c.fault))
        << "expected: " << testing::PrintToString(std::wstring(PresetFaultText(c.fault)));
    if (c.fault == t_PresetFault::kNone && c.check) c.check(preset);
  }
}

// Short name for the fault that means the preset is kept.
const t_PresetFault kOk = t_PresetFault::kNone;

// A suffix is part of a file name beside the source: one that climbs out of the folder, or
// names a drive or a stream, would put the result and its log somewhere else.
TEST(PresetReader, SuffixMustBeAPlainNamePart) {
  struct t_SuffixCase {
    const wchar_t* suffix;  // as written in the attribute
    bool kept;
  };
  // Kept: spaces, parentheses, '#', non-ASCII letters, and ".." as part of a longer name. Dropped:
  // any '/' or '\', exactly "..", ':', '*', '?', '"', '<', '>', '|', and control characters.
  // Character references are expanded by the parser first, so &quot; tests '"' and &#1; tests code
  // 1.
  const t_SuffixCase cases[] = {
      {L"_normal", true},         {L"_normal.h265", true}, {L" (copy) #2", true},
      {L"_\u00e9t\u00e9", true},  {L"..x", true},          {L"x..", true},
      {L"/../../name", false},    {L"\\..\\name", false},  {L"_a/b", false},
      {L"_a\\b", false},          {L"..", false},          {L"C:", false},
      {L"_x:stream", false},      {L"_a*", false},         {L"_a?", false},
      {L"_&quot;q&quot;", false}, {L"_&lt;a&gt;", false},  {L"_a|b", false},
      {L"_a&#1;b", false},        {L"_a&#31;", false},
  };
  for (const t_SuffixCase& c : cases) {
    // The trace label must be narrow text, so the wide suffix is converted to UTF-8.
    SCOPED_TRACE(n_system::ToUtf8(c.suffix));
    // Each suffix replaces the fixture's value, and a suffix marked as not kept must fail with
    // kSuffixNotAName.
    RunCases({{"suffix",
               {{L"suffix=\"_p\"", std::wstring(L"suffix=\"") + c.suffix + L"\""}},
               c.kept ? kOk : t_PresetFault::kSuffixNotAName,
               nullptr}});
  }
}

TEST(PresetReader, NamesAndOnFlag) {
  // The cases fix the order of the rules: the name, then whether a suffix exists, then its shape,
  // then on. A missing suffix wins over quality 17, and a bad suffix wins over a missing on. on
  // accepts 1, +1 and 001 as on and -0 as off. It rejects "true", -1 and a missing attribute. The
  // last case shows that &amp;, &#x263A; and &lt; reach the name already expanded.
  RunCases({
      {"empty name", {{L"name=\"p\"", L"name=\"\""}}, t_PresetFault::kName, nullptr},
      {"no name", {{L"name=\"p\"", L""}}, t_PresetFault::kName, nullptr},
      {"no suffix", {{L"suffix=\"_p\"", L""}}, t_PresetFault::kSuffix, nullptr},
      {"suffix before quality",
       {{L"suffix=\"_p\"", L""}, {L"quality=\"1\"", L"quality=\"17\""}},
       t_PresetFault::kSuffix,
       nullptr},
      {"suffix before on",
       {{L"suffix=\"_p\"", L"suffix=\"a/b\""}, {L"on=\"1\"", L""}},
       t_PresetFault::kSuffixNotAName,
       nullptr},
      {"on true", {{L"on=\"1\"", L"on=\"true\""}}, t_PresetFault::kOn, nullptr},
      {"on -1", {{L"on=\"1\"", L"on=\"-1\""}}, t_PresetFault::kOn, nullptr},
      {"on missing", {{L"on=\"1\"", L""}}, t_PresetFault::kOn, nullptr},
      {"on +1", {{L"on=\"1\"", L"on=\"+1\""}}, kOk, [](const Preset& p) { EXPECT_TRUE(p.on); }},
      {"on 001", {{L"on=\"1\"", L"on=\"001\""}}, kOk, [](const Preset& p) { EXPECT_TRUE(p.on); }},
      {"on -0", {{L"on=\"1\"", L"on=\"-0\""}}, kOk, [](const Preset& p) { EXPECT_FALSE(p.on); }},
      {"references expand",
       {{L"name=\"p\"", L"name=\"a&amp;b&#x263A;&lt;\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.name, L"a&b\x263A<"); }},
  });
}

TEST(PresetReader, Hints) {
  // A missing hint element gives kHintMissing. Quality 16 is kept and 17 gives kQualityAbove16.
  // 256 and -1 fail the parse itself with kQuality, and +5 is read as 5. The speed rules follow
  // the same split: "x" fails to parse, and 200 parses but is above 16. The last case shows that
  // all four hints are parsed before any limit: an empty streaming value wins over quality 17.
  RunCases({
      {"no hint element",
       {{L"<hint quality=\"1\" compression=\"2\" speed=\"3\" streaming=\"0\"/>", L""}},
       t_PresetFault::kHintMissing,
       nullptr},
      {"quality 17",
       {{L"quality=\"1\"", L"quality=\"17\""}},
       t_PresetFault::kQualityAbove16,
       nullptr},
      {"quality 16",
       {{L"quality=\"1\"", L"quality=\"16\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.quality, 16); }},
      {"quality +5",
       {{L"quality=\"1\"", L"quality=\"+5\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.quality, 5); }},
      {"quality 256", {{L"quality=\"1\"", L"quality=\"256\""}}, t_PresetFault::kQuality, nullptr},
      {"quality -1", {{L"quality=\"1\"", L"quality=\"-1\""}}, t_PresetFault::kQuality, nullptr},
      {"compression 17",
       {{L"compression=\"2\"", L"compression=\"17\""}},
       t_PresetFault::kCompressionAbove16,
       nullptr},
      {"speed x", {{L"speed=\"3\"", L"speed=\"x\""}}, t_PresetFault::kSpeed, nullptr},
      {"speed 200", {{L"speed=\"3\"", L"speed=\"200\""}}, t_PresetFault::kSpeedAbove16, nullptr},
      {"streaming yes",
       {{L"streaming=\"0\"", L"streaming=\"yes\""}},
       t_PresetFault::kStreaming,
       nullptr},
      // All four are read before the limit of 16 is applied.
      {"streaming before limit",
       {{L"quality=\"1\"", L"quality=\"17\""}, {L"streaming=\"0\"", L"streaming=\"\""}},
       t_PresetFault::kStreaming,
       nullptr},
  });
}

TEST(PresetReader, BitDepthAndEncoder) {
  // A bit_depth that parses into 0..255 decides, and 12 fails even with use_10bit set. A value
  // that does not fit a byte (300, -1, empty) is ignored, and then use_10bit decides: 1 gives 10
  // and 0 gives 8. With neither, with use_10bit "true", or with no video element, the fault is
  // kNoBitDepth. Renaming <video to <v removes the element with all its attributes. The tool name
  // ignores case, and a missing or empty tool means x264. encoderTool is 0 or 1 for x264 at 8 or
  // 10 bits, and 2 or 3 for x265. An unknown name gives kTool.
  RunCases({
      {"bit_depth 12 despite use_10bit",
       {{L"bit_depth=\"8\"", L"bit_depth=\"12\" use_10bit=\"1\""}},
       t_PresetFault::kBitDepth,
       nullptr},
      {"bit_depth 300 falls back to use_10bit",
       {{L"bit_depth=\"8\"", L"bit_depth=\"300\" use_10bit=\"1\""}},
       kOk,
       [](const Preset& p) {
         // 300 does not fit a byte, so use_10bit="1" gives 10 bits, and x264 at 10 bits is tool 1.
         EXPECT_EQ(p.bitDepth, 10);
         EXPECT_EQ(p.encoderTool, 1);
       }},
      {"bit_depth -1 is above 255",
       {{L"bit_depth=\"8\"", L"bit_depth=\"-1\" use_10bit=\"0\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.bitDepth, 8); }},
      {"use_10bit alone",
       {{L"bit_depth=\"8\"", L"use_10bit=\"1\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.bitDepth, 10); }},
      {"empty bit_depth, use_10bit 0",
       {{L"bit_depth=\"8\"", L"bit_depth=\"\" use_10bit=\"0\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.bitDepth, 8); }},
      {"neither", {{L"bit_depth=\"8\"", L""}}, t_PresetFault::kNoBitDepth, nullptr},
      {"use_10bit true",
       {{L"bit_depth=\"8\"", L"use_10bit=\"true\""}},
       t_PresetFault::kNoBitDepth,
       nullptr},
      {"no video element", {{L"<video ", L"<v "}}, t_PresetFault::kNoBitDepth, nullptr},
      {"X265",
       {{L"tool=\"x264\"", L"tool=\"X265\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.encoderTool, 2); }},
      {"x265 10 bits",
       {{L"tool=\"x264\"", L"tool=\"x265\""}, {L"bit_depth=\"8\"", L"bit_depth=\"10\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.encoderTool, 3); }},
      {"x264 10 bits",
       {{L"bit_depth=\"8\"", L"bit_depth=\"10\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.encoderTool, 1); }},
      {"no tool",
       {{L"tool=\"x264\"", L""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.encoderTool, 0); }},
      {"empty tool",
       {{L"tool=\"x264\"", L"tool=\"\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.encoderTool, 0); }},
      {"x266", {{L"tool=\"x264\"", L"tool=\"x266\""}}, t_PresetFault::kTool, nullptr},
  });
}

TEST(PresetReader, LimitsAndResizing) {
  // pass_count must be present and fit a byte. Bitrates and sizes are read as 32-bit unsigned
  // values: "-1" wraps to 4294967295, while 4294967296 fails. A width of 100 is too narrow, while
  // 128 and 0 (no limit) pass. With the default 4:2:0, an odd width or height fails. An
  // --output-csp of i422 fails only an odd width, and i444 or rgb accept any size, rgb also
  // setting colorSpace 0. The -1 width wraps to an odd value. Method names ignore case. An empty
  // or unlisted method fails as soon as any limit is nonzero. With both limits 0, the attribute is
  // ignored and spline is kept, even for a listed method.
  RunCases({
      {"pass_count 256",
       {{L"pass_count=\"2\"", L"pass_count=\"256\""}},
       t_PresetFault::kPassCount,
       nullptr},
      {"pass_count missing", {{L"pass_count=\"2\"", L""}}, t_PresetFault::kPassCount, nullptr},
      {"base_bitrate text",
       {{L"base_bitrate=\"1500\"", L"base_bitrate=\"fast\""}},
       t_PresetFault::kBaseBitrate,
       nullptr},
      {"base_bitrate -1 wraps",
       {{L"base_bitrate=\"1500\"", L"base_bitrate=\"-1\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.baseBitrate, 4294967295u); }},
      {"max_bitrate missing",
       {{L"max_bitrate=\"3500\"", L""}},
       t_PresetFault::kMaxBitrate,
       nullptr},
      {"max_width 4294967296",
       {{L"max_width=\"1280\"", L"max_width=\"4294967296\""}},
       t_PresetFault::kMaxWidth,
       nullptr},
      {"max_height missing", {{L"max_height=\"960\"", L""}}, t_PresetFault::kMaxHeight, nullptr},
      {"max_width 100",
       {{L"max_width=\"1280\"", L"max_width=\"100\""}},
       t_PresetFault::kNarrowWidth,
       nullptr},
      {"max_width 128", {{L"max_width=\"1280\"", L"max_width=\"128\""}}, kOk, nullptr},
      {"max_width 0", {{L"max_width=\"1280\"", L"max_width=\"0\""}}, kOk, nullptr},
      {"max_width 481",
       {{L"max_width=\"1280\"", L"max_width=\"481\""}},
       t_PresetFault::kOddSize420,
       nullptr},
      {"max_width 481 4:2:2",
       {{L"max_width=\"1280\"", L"max_width=\"481\""}, {L"--crf 20", L"--output-csp i422"}},
       t_PresetFault::kOddWidth422,
       nullptr},
      {"max_width 481 4:4:4",
       {{L"max_width=\"1280\"", L"max_width=\"481\""}, {L"--crf 20", L"--output-csp i444"}},
       kOk,
       nullptr},
      {"max_width 481 rgb",
       {{L"max_width=\"1280\"", L"max_width=\"481\""}, {L"--crf 20", L"--output-csp rgb"}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.colorSpace, 0); }},
      {"max_height 361",
       {{L"max_height=\"960\"", L"max_height=\"361\""}},
       t_PresetFault::kOddSize420,
       nullptr},
      {"max_height 361 4:2:2",
       {{L"max_height=\"960\"", L"max_height=\"361\""}, {L"--crf 20", L"--output-csp i422"}},
       kOk,
       nullptr},
      {"max_width -1 is odd",
       {{L"max_width=\"1280\"", L"max_width=\"-1\""}},
       t_PresetFault::kOddSize420,
       nullptr},
      {"Lanczos",
       {{L"resize_method=\"spline\"", L"resize_method=\"Lanczos\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kLanczos); }},
      {"POINT",
       {{L"resize_method=\"spline\"", L"resize_method=\"POINT\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kPoint); }},
      {"empty method with a limit",
       {{L"resize_method=\"spline\"", L"resize_method=\"\""}},
       t_PresetFault::kResizeMethod,
       nullptr},
      {"unlisted method with only a height limit",
       {{L"max_width=\"1280\"", L"max_width=\"0\""},
        {L"resize_method=\"spline\"", L"resize_method=\"area\""}},
       t_PresetFault::kResizeMethod,
       nullptr},
      {"unlisted method without limits",
       {{L"max_width=\"1280\"", L"max_width=\"0\""},
        {L"max_height=\"960\"", L"max_height=\"0\""},
        {L"resize_method=\"spline\"", L"resize_method=\"area\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kSpline); }},
      {"point method ignored without limits",
       {{L"max_width=\"1280\"", L"max_width=\"0\""},
        {L"max_height=\"960\"", L"max_height=\"0\""},
        {L"resize_method=\"spline\"", L"resize_method=\"point\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.resizeMethod, t_ResizeMethod::kSpline); }},
  });
}

TEST(PresetReader, CommandsAndMuxing) {
  // An empty video cmd fails. --colormatrix bt2020nc drops the preset. --input-range pc is taken
  // out of the command and sets inputRange 1. Raw line breaks and tabs in an attribute reach the
  // reader as spaces, and runs become one space, while &#9; stays a tab. A missing or empty audio
  // cmd stays empty, without the leading space. The container must be exactly "mp4", "none" or
  // empty. "none" gives muxerTool 255 and drops the cmd, and empty or no element gives 5. Element
  // names match case, so a <Muxing> element is never read.
  RunCases({
      {"empty video cmd", {{L"cmd=\"--crf 20\"", L"cmd=\"\""}}, t_PresetFault::kVideoCmd, nullptr},
      {"colour rule drops",
       {{L"--crf 20", L"--colormatrix bt2020nc"}},
       t_PresetFault::kColorMatrix,
       nullptr},
      {"input range taken out",
       {{L"--crf 20", L"--input-range pc --crf 18"}},
       kOk,
       [](const Preset& p) {
         EXPECT_EQ(p.inputRange, 1);
         EXPECT_EQ(p.videoCmd, L" --crf 18");
       }},
      {"line breaks in attributes become spaces",
       {{L"--crf 20", L"--crf\r\n  20\n--ref\t4"}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.videoCmd, L" --crf 20 --ref 4"); }},
      {"an escaped tab stays a tab",
       {{L"--crf 20", L"--crf&#9;20"}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.videoCmd, L" --crf\t20"); }},
      {"no audio element",
       {{L"<audio cmd=\"-q  0.5\"/>", L""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.audioCmd, L""); }},
      {"empty audio cmd stays empty",
       {{L"cmd=\"-q  0.5\"", L"cmd=\"\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.audioCmd, L""); }},
      {"MP4 in capitals",
       {{L"container=\"mp4\"", L"container=\"MP4\""}},
       t_PresetFault::kContainer,
       nullptr},
      {"mkv", {{L"container=\"mp4\"", L"container=\"mkv\""}}, t_PresetFault::kContainer, nullptr},
      {"none ignores cmd",
       {{L"container=\"mp4\"", L"container=\"none\""}},
       kOk,
       [](const Preset& p) {
         EXPECT_EQ(p.muxerTool, 255);
         EXPECT_EQ(p.muxCmd, L"");
       }},
      {"empty container",
       {{L"container=\"mp4\"", L"container=\"\""}},
       kOk,
       [](const Preset& p) {
         EXPECT_EQ(p.muxerTool, 5);
         EXPECT_EQ(p.muxCmd, L" --optimize-pd");
       }},
      {"no muxing element",
       {{L"<muxing container=\"mp4\" cmd=\"--optimize-pd\"/>", L""}},
       kOk,
       [](const Preset& p) {
         EXPECT_EQ(p.muxerTool, 5);
         EXPECT_EQ(p.muxCmd, L"");
       }},
      {"names match case exactly",
       {{L"<muxing container=\"mp4\"", L"<Muxing container=\"mkv\""}},
       kOk,
       [](const Preset& p) { EXPECT_EQ(p.muxerTool, 5); }},
  });
}

}  // namespace
}  // namespace n_pov
