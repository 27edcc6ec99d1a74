// A whole document: the logging flag, the preset list in document order, and the report
// of what was dropped and why a document yields nothing.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "app/configuration.h"
#include "app/configuration_report.h"

namespace n_pov {
namespace {

// Builds a preset element that the reader keeps: the suffix is "_" plus the name, on is 0, all
// four hints are present, and the video element has bit depth 8, one pass, zero sizes and
// bitrates, and a non-empty cmd. The extra text is spliced in after on="0", so a caller can add
// attributes. An empty name gives an element that is dropped with kName.
std::wstring PresetElement(const std::wstring& name, const std::wstring& extra = L"") {
  return L"<preset name=\"" + name + L"\" suffix=\"_" + name + L"\" on=\"0\"" + extra +
         L"><hint quality=\"1\" compression=\"1\" speed=\"1\" streaming=\"1\"/>"
         L"<video bit_depth=\"8\" pass_count=\"1\" base_bitrate=\"0\" max_bitrate=\"0\" "
         L"max_width=\"0\" "
         L"max_height=\"0\" cmd=\"--crf 1\"/></preset>";
}

// Holds the results of reading one document with a report. ok is the value ReadConfiguration
// returned.
struct t_Loaded {
  bool ok;
  Configuration configuration;
  t_DocumentReport report;
};

// Reads the document twice, once with a report and once through the overload without one. Both
// reads must agree on the return value and on the preset count, so every case also checks the
// report-free path. A text that fails to parse is recorded as a failure, but the reading still
// goes on.
t_Loaded Read(const std::wstring& text) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(text.c_str())) << testing::PrintToString(text);
  t_Loaded loaded;
  loaded.ok = ReadConfiguration(document, loaded.configuration, &loaded.report);
  Configuration plain;
  EXPECT_EQ(ReadConfiguration(document, plain), loaded.ok);
  EXPECT_EQ(plain.presets.size(), loaded.configuration.presets.size());
  return loaded;
}

// Only a value whose first character is '1' turns logging on, so "10" and "1x" count. A leading
// space, "true", an empty value or no attribute at all leave it off. Each document holds one valid
// preset, so ok stays true in every case.
TEST(ConfigurationReader, LoggingSwitchesOnWhenTheTextBeginsWithOne) {
  const struct {
    const wchar_t* attribute;
    bool logging;
  } cases[] = {
      {L" logging=\"1\"", true},     {L" logging=\"10\"", true},
      {L" logging=\"1x\"", true},    {L" logging=\"0\"", false},
      {L" logging=\"true\"", false}, {L" logging=\"\"", false},
      {L" logging=\" 1\"", false},   {L"", false},
  };
  for (const auto& c : cases) {
    const t_Loaded loaded = Read(std::wstring(L"<kivo_encoder") + c.attribute + L"><presets>" +
                                 PresetElement(L"a") + L"</presets></kivo_encoder>");
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.configuration.logging, c.logging)
        << testing::PrintToString(std::wstring(c.attribute));
  }
}

// The first presets element holds a, b (whose console attribute is ignored), a non-preset
// <other/>, a preset with an empty name, c, d with a bad on value, and e. The second presets
// element is never read, so "ignored" never appears.
TEST(ConfigurationReader, KeepsValidPresetsInOrderAndReportsDroppedOnes) {
  const t_Loaded loaded =
      Read(L"<kivo_encoder logging=\"1\"><presets>" + PresetElement(L"a") +
           PresetElement(L"b", L" console=\"0\"") + L"<other/>" + PresetElement(L"", L"") +
           PresetElement(L"c") +
           PresetElement(L"d").replace(PresetElement(L"d").find(L"on=\"0\""), 6, L"on=\"yes\"") +
           PresetElement(L"e") + L"</presets><presets>" + PresetElement(L"ignored") +
           L"</presets></kivo_encoder>");
  ASSERT_TRUE(loaded.ok);
  EXPECT_TRUE(loaded.configuration.logging);
  ASSERT_EQ(loaded.configuration.presets.size(), 4u);
  EXPECT_EQ(loaded.configuration.presets[0].name, L"a");
  EXPECT_EQ(loaded.configuration.presets[1].name, L"b");
  EXPECT_EQ(loaded.configuration.presets[2].name, L"c");
  EXPECT_EQ(loaded.configuration.presets[3].name, L"e");
  // The enums are cast to int so that a mismatch prints as a number.
  EXPECT_EQ(static_cast<int>(loaded.report.fault), static_cast<int>(t_DocumentFault::kNone));
  // Six preset elements are counted. <other/> is not a preset element and is not counted.
  EXPECT_EQ(loaded.report.presetElements, 6u);
  ASSERT_EQ(loaded.report.dropped.size(), 2u);
  EXPECT_EQ(loaded.report.dropped[0].index, 2u);  // <other/> does not count
  EXPECT_EQ(loaded.report.dropped[0].name, L"");
  EXPECT_EQ(static_cast<int>(loaded.report.dropped[0].fault),
            static_cast<int>(t_PresetFault::kName));
  // The indexes count only preset elements: a=0, b=1, the unnamed preset=2, c=3, d=4.
  EXPECT_EQ(loaded.report.dropped[1].index, 4u);
  EXPECT_EQ(loaded.report.dropped[1].name, L"d");
  EXPECT_EQ(static_cast<int>(loaded.report.dropped[1].fault), static_cast<int>(t_PresetFault::kOn));
}

// Each case stops at a different stage. Element names match case exactly, so Kivo_Encoder is not
// the root and Preset is not a preset element. A bare <preset/> has no name, and <preset
// name="x"/> has no suffix, so both are dropped. The kAllDropped text depends on the count: "all
// 2" for two, "its only" for one.
TEST(ConfigurationReader, DocumentsWithoutAPresetSayWhy) {
  const struct {
    const wchar_t* document;
    t_DocumentFault fault;
    const wchar_t* text;
  } cases[] = {
      {L"<other/>", t_DocumentFault::kNoRoot, L"the document has no kivo_encoder root element"},
      {L"<Kivo_Encoder><presets/></Kivo_Encoder>", t_DocumentFault::kNoRoot, nullptr},
      {L"<kivo_encoder/>", t_DocumentFault::kNoPresetsElement,
       L"kivo_encoder has no presets element"},
      {L"<kivo_encoder><presets><Preset/></presets></kivo_encoder>",
       t_DocumentFault::kNoPresetElement, L"presets holds no preset element"},
      {L"<kivo_encoder><presets><preset/><preset name=\"x\"/></presets></kivo_encoder>",
       t_DocumentFault::kAllDropped, L"all 2 presets were dropped"},
      {L"<kivo_encoder><presets><preset/></presets></kivo_encoder>", t_DocumentFault::kAllDropped,
       L"its only preset was dropped"},
      // The first presets element is the one read, even when a later one is valid.
      {L"<kivo_encoder><presets/><presets><preset/></presets></kivo_encoder>",
       t_DocumentFault::kNoPresetElement, nullptr},
  };
  for (const auto& c : cases) {
    const t_Loaded loaded = Read(c.document);
    // Whatever the fault, the read fails and leaves no presets.
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(loaded.configuration.presets.empty());
    EXPECT_EQ(static_cast<int>(loaded.report.fault), static_cast<int>(c.fault))
        << testing::PrintToString(std::wstring(c.document));
    // A null text means only the fault is checked for that case.
    if (c.text) {
      EXPECT_EQ(DocumentFaultText(loaded.report), c.text);
    }
  }
}

}  // namespace
}  // namespace n_pov
