// The command texts of a preset: normalising, finding the colour options, cutting
// --input-range, and the colour and size rules that follow from them.
#include <gtest/gtest.h>

#include "app/configuration.h"
#include "app/configuration_report.h"

namespace n_pov {
namespace {

// Each run of spaces becomes one space, and the result always starts with exactly one space. A
// trailing run shrinks to one space instead of going away, and tabs are left alone. For example, "
// --crf     12   " becomes " --crf 12 ".
TEST(CommandOptions, NormaliseFoldsSpaceRunsAndLeadsWithOneSpace) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"--crf  12", L" --crf 12"},
      {L" --crf 12", L" --crf 12"},
      {L"    --crf     12   ", L" --crf 12 "},  // a trailing space stays
      {L"--crf\t\t12", L" --crf\t\t12"},        // tabs are not spaces here
      {L"a \t b", L" a \t b"},
      {L"x", L" x"},
      {L"  ", L" "},
  };
  for (const auto& c : cases) {
    std::wstring command = c.in;
    NormaliseCommand(command);
    EXPECT_EQ(command, c.out) << testing::PrintToString(std::wstring(c.in));
  }
}

// The option is searched with its surrounding spaces, so the command must already be normalised,
// and a name inside "--input-range" never matches. The last occurrence wins. Its value runs to the
// next space or to the end, and may be empty.
TEST(CommandOptions, FindTakesTheLastOccurrenceUpToTheNextSpace) {
  const struct {
    const wchar_t* command;
    const wchar_t* option;
    bool found;
    const wchar_t* value;
  } cases[] = {
      {L" --range pc --crf 1", L" --range ", true, L"pc"},
      {L" --range pc --range tv", L" --range ", true, L"tv"},
      {L" --crf 1 --range", L" --range ", false, L""},   // needs its trailing space
      {L" --crf 1 --range ", L" --range ", true, L""},   // found, with an empty value
      {L" --Range pc", L" --range ", false, L""},        // names match case exactly
      {L" --input-range pc", L" --range ", false, L""},  // not a suffix match
      {L"--range pc", L" --range ", false, L""},         // not normalised: no leading space
      {L" --output-csp i444 --crf 2 --output-csp i420", L" --output-csp ", true, L"i420"},
  };
  for (const auto& c : cases) {
    // Every not-found case expects an empty result, so "stale" shows the value is cleared on
    // failure as well.
    std::wstring value = L"stale";
    EXPECT_EQ(FindOptionValue(c.command, c.option, value), c.found)
        << testing::PrintToString(std::wstring(c.command));
    EXPECT_EQ(value, c.value) << testing::PrintToString(std::wstring(c.command));
  }
}

// Only the last " --input-range <value>" is removed, along with its value. One with no trailing
// space and no value is kept unchanged.
TEST(CommandOptions, RemoveInputRangeCutsTheLastOptionAndItsValue) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L" --preset slow --input-range tv --crf 20", L" --preset slow --crf 20"},
      {L" --crf 20 --input-range pc", L" --crf 20"},
      {L" --input-range pc --crf 18", L" --crf 18"},
      {L" --input-range tv --input-range pc --crf 1", L" --input-range tv --crf 1"},
      {L" --crf 20", L" --crf 20"},
      {L" --crf 20 --input-range", L" --crf 20 --input-range"},
  };
  for (const auto& c : cases) {
    std::wstring command = c.in;
    RemoveInputRange(command);
    EXPECT_EQ(command, c.out) << testing::PrintToString(std::wstring(c.in));
  }
}

// The fields after the fault are compared only when the fault is kNone. storedCmd is the
// normalised command after --input-range has been cut.
struct t_ColourCase {
  const wchar_t* videoCmd;
  std::uint32_t maxWidth, maxHeight;
  t_PresetFault fault;
  // Expected fields when the rules pass.
  int colorSpace, subsampling, standard, inputRange, outputRange;
  const wchar_t* storedCmd;
};

// Defaults are colorSpace 1, subsampling 2 (4:2:0), standard -1 and both ranges 0. Option names
// match case exactly, so "--Output-CSP i444" is unseen and the 4:2:0 size rule rejects 481x361.
// "--input-range AUTO" leaves an empty stored command once it is cut. The size rules follow the
// subsampling: 4:2:0 needs an even width and height, 4:2:2 only an even width, and RGB or 4:4:4
// neither. A width of 100 or 126 is too narrow while 128 passes, and 0 passes.
TEST(CommandOptions, ColourOptionsSetFieldsOrDropThePreset) {
  const t_PresetFault ok = t_PresetFault::kNone;
  const t_ColourCase cases[] = {
      {L"--crf 20", 0, 0, ok, 1, 2, -1, 0, 0, L" --crf 20"},
      {L"--output-csp RGB", 0, 0, ok, 0, 0, -1, 0, 0, L" --output-csp RGB"},
      {L"--output-csp i422", 0, 0, ok, 1, 1, -1, 0, 0, L" --output-csp i422"},
      {L"--output-csp I444", 0, 0, ok, 1, 0, -1, 0, 0, L" --output-csp I444"},
      {L"--output-csp i444 --crf 1 --output-csp i420", 0, 0, ok, 1, 2, -1, 0, 0,
       L" --output-csp i444 --crf 1 --output-csp i420"},
      {L"--Output-CSP i444", 481, 361, t_PresetFault::kOddSize420, 0, 0, 0, 0, 0, nullptr},
      {L"--output-csp nv12", 0, 0, t_PresetFault::kOutputCsp, 0, 0, 0, 0, 0, nullptr},
      {L"--input-range pc --crf 18", 0, 0, ok, 1, 2, -1, 1, 0, L" --crf 18"},
      {L"--input-range AUTO", 0, 0, ok, 1, 2, -1, 0, 0, L""},
      {L"--input-range full", 0, 0, t_PresetFault::kInputRange, 0, 0, 0, 0, 0, nullptr},
      {L"--range PC", 0, 0, ok, 1, 2, -1, 0, 1, L" --range PC"},
      {L"--range tv", 0, 0, ok, 1, 2, -1, 0, 0, L" --range tv"},
      {L"--crf 1 --range", 0, 0, ok, 1, 2, -1, 0, 0, L" --crf 1 --range"},
      {L"--range limited", 0, 0, t_PresetFault::kRange, 0, 0, 0, 0, 0, nullptr},
      {L"--colormatrix bt709", 0, 0, ok, 1, 2, 1, 0, 0, L" --colormatrix bt709"},
      {L"--colormatrix BT470BG", 0, 0, ok, 1, 2, 0, 0, 0, L" --colormatrix BT470BG"},
      {L"--colorprim smpte170m", 0, 0, ok, 1, 2, 0, 0, 0, L" --colorprim smpte170m"},
      {L"--colorprim bt709 --colormatrix undef", 0, 0, ok, 1, 2, -1, 0, 0,
       L" --colorprim bt709 --colormatrix undef"},
      {L"--colormatrix bt2020nc", 0, 0, t_PresetFault::kColorMatrix, 0, 0, 0, 0, 0, nullptr},
      {L"--colorprim bt2020", 0, 0, t_PresetFault::kColorPrim, 0, 0, 0, 0, 0, nullptr},
      // The size rules come last and depend on the subsampling just read.
      {L"--crf 1", 481, 360, t_PresetFault::kOddSize420, 0, 0, 0, 0, 0, nullptr},
      {L"--crf 1", 480, 361, t_PresetFault::kOddSize420, 0, 0, 0, 0, 0, nullptr},
      {L"--output-csp i422", 481, 360, t_PresetFault::kOddWidth422, 0, 0, 0, 0, 0, nullptr},
      {L"--output-csp i422", 480, 361, ok, 1, 1, -1, 0, 0, L" --output-csp i422"},
      {L"--output-csp i444", 481, 361, ok, 1, 0, -1, 0, 0, L" --output-csp i444"},
      {L"--output-csp rgb", 481, 0, ok, 0, 0, -1, 0, 0, L" --output-csp rgb"},
      {L"--crf 1", 100, 0, t_PresetFault::kNarrowWidth, 0, 0, 0, 0, 0, nullptr},
      {L"--crf 1", 126, 0, t_PresetFault::kNarrowWidth, 0, 0, 0, 0, 0, nullptr},
      {L"--crf 1", 128, 2, ok, 1, 2, -1, 0, 0, L" --crf 1"},
      {L"--crf 1", 0, 2, ok, 1, 2, -1, 0, 0, L" --crf 1"},
      {L"--crf 1", 4294967295u, 0, t_PresetFault::kOddSize420, 0, 0, 0, 0, 0, nullptr},
      // An invalid value fails even after an earlier option was taken.
      {L"--input-range pc --range x", 0, 0, t_PresetFault::kRange, 0, 0, 0, 0, 0, nullptr},
  };
  for (const t_ColourCase& c : cases) {
    // Each call builds a fresh preset, so the fault-code run and the boolean run start from
    // identical input. ReadColourOptions must succeed exactly when ReadColourOptionsChecked
    // returns kNone.
    auto make = [&c] {
      Preset preset;
      preset.videoCmd = c.videoCmd;
      preset.maxWidth = c.maxWidth;
      preset.maxHeight = c.maxHeight;
      return preset;
    };
    const std::string label = testing::PrintToString(std::wstring(c.videoCmd)) + " " +
                              std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight);
    Preset checked = make();
    EXPECT_EQ(static_cast<int>(ReadColourOptionsChecked(checked)), static_cast<int>(c.fault))
        << label;
    Preset preset = make();
    EXPECT_EQ(ReadColourOptions(preset), c.fault == ok) << label;
    // After a fault, these cases leave the preset's fields unchecked.
    if (c.fault != ok) continue;
    EXPECT_EQ(preset.colorSpace, c.colorSpace) << label;
    EXPECT_EQ(preset.subsampling, c.subsampling) << label;
    EXPECT_EQ(preset.standard, c.standard) << label;
    EXPECT_EQ(preset.inputRange, c.inputRange) << label;
    EXPECT_EQ(preset.outputRange, c.outputRange) << label;
    EXPECT_EQ(preset.videoCmd, c.storedCmd) << label;
  }
}

}  // namespace
}  // namespace n_pov
