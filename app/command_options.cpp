// The encoder options inside a preset's video command that describe the output colour
// format. Only the text is inspected; the options stay in the command for the encoder,
// except --input-range, which the pipeline writes itself.
#include <cwchar>
#include <string>

#include "app/attribute_values.h"
#include "app/configuration.h"
#include "app/configuration_report.h"

namespace n_pov {

namespace {

const wchar_t kInputRangeOption[] = L" --input-range ";

// Pairs an accepted option value with the number that is cast into the colour enum. Several
// spellings may share a number: auto and tv both give 0.
struct t_ValueCode {
  const wchar_t* text;
  int code;
};

// The row whose text equals `value` regardless of letter case, or -1.
template <std::size_t N>
int Lookup(const t_ValueCode (&table)[N], const std::wstring& value) {
  for (const t_ValueCode& entry : table) {
    // The row is the entry's offset from the start of the array, so the caller reads the code from
    // table[row].
    if (EqualsIgnoringCase(entry.text, value.c_str())) return static_cast<int>(&entry - table);
  }
  return -1;
}

const t_ValueCode kRanges[] = {{L"auto", 0}, {L"tv", 0}, {L"pc", 1}};
// undef gives -1, and bt470bg and smpte170m share 0. The numbers are cast straight to
// t_ColourStandard.
const t_ValueCode kStandards[] = {
    {L"undef", -1}, {L"bt709", 1}, {L"bt470bg", 0}, {L"smpte170m", 0}};

}  // namespace

void NormaliseCommand(std::wstring& command) {
  std::wstring out;
  out.reserve(command.size() + 1);
  out.push_back(L' ');
  // Starting with a space both supplies the leading space and folds one already there.
  for (wchar_t c : command) {
    // Only spaces fold, not tabs: "a  b" becomes " a b", and " a" stays " a".
    if (c == L' ' && out.back() == L' ') continue;
    out.push_back(c);
  }
  command.swap(out);
}

bool FindOptionValue(const std::wstring& command, const wchar_t* option, std::wstring& value) {
  value.clear();
  // The last occurrence wins, so " --range tv --range pc" reads pc.
  const std::size_t at = command.rfind(option);
  if (at == std::wstring::npos) return false;
  const std::size_t begin = at + std::wcslen(option);
  const std::size_t end = command.find(L' ', begin);
  // An option at the end takes the rest of the text as its value. An option with nothing after it
  // gives an empty value, which every check in ReadColourOptionsChecked refuses.
  value.assign(command, begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
  return true;
}

void RemoveInputRange(std::wstring& command) {
  const std::size_t at = command.rfind(kInputRangeOption);
  if (at == std::wstring::npos) return;
  const std::size_t end = command.find(L' ', at + std::wcslen(kInputRangeOption));
  // The cut runs from the option's leading space to just before the next option's space, which
  // leaves one space between the neighbours.
  command.erase(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

t_PresetFault ReadColourOptionsChecked(Preset& preset) {
  NormaliseCommand(preset.videoCmd);
  std::wstring value;

  // Without --output-csp, the colour space and subsampling keep the record's defaults, YCbCr
  // 4:2:0.
  if (FindOptionValue(preset.videoCmd, L" --output-csp ", value)) {
    if (EqualsIgnoringCase(value.c_str(), L"rgb")) {
      preset.colorSpace = kColourRgb, preset.subsampling = kSubsampling444;
    } else if (EqualsIgnoringCase(value.c_str(), L"i420")) {
      preset.colorSpace = kColourYCbCr, preset.subsampling = kSubsampling420;
    } else if (EqualsIgnoringCase(value.c_str(), L"i422")) {
      preset.colorSpace = kColourYCbCr, preset.subsampling = kSubsampling422;
    } else if (EqualsIgnoringCase(value.c_str(), L"i444")) {
      preset.colorSpace = kColourYCbCr, preset.subsampling = kSubsampling444;
    } else {
      return t_PresetFault::kOutputCsp;
    }
  }

  if (FindOptionValue(preset.videoCmd, kInputRangeOption, value)) {
    const int row = Lookup(kRanges, value);
    if (row < 0) return t_PresetFault::kInputRange;
    preset.inputRange = static_cast<t_ColourRange>(kRanges[row].code);
    // Only the last --input-range is cut; an earlier one stays in videoCmd.
    RemoveInputRange(preset.videoCmd);
  }

  if (FindOptionValue(preset.videoCmd, L" --range ", value)) {
    const int row = Lookup(kRanges, value);
    if (row < 0) return t_PresetFault::kRange;
    preset.outputRange = static_cast<t_ColourRange>(kRanges[row].code);
  }

  // When both are given only the matrix counts: it is what the conversion uses.
  if (FindOptionValue(preset.videoCmd, L" --colormatrix ", value)) {
    const int row = Lookup(kStandards, value);
    if (row < 0) return t_PresetFault::kColorMatrix;
    preset.standard = static_cast<t_ColourStandard>(kStandards[row].code);
  } else if (FindOptionValue(preset.videoCmd, L" --colorprim ", value)) {
    const int row = Lookup(kStandards, value);
    if (row < 0) return t_PresetFault::kColorPrim;
    preset.standard = static_cast<t_ColourStandard>(kStandards[row].code);
  }

  // The size rules use the subsampling just read. A limit of 0 is even, so a preset with no limit
  // passes them.
  if (preset.subsampling == kSubsampling422 && preset.maxWidth % 2 != 0) {
    return t_PresetFault::kOddWidth422;
  }
  if (preset.subsampling == kSubsampling420 &&
      (preset.maxWidth % 2 != 0 || preset.maxHeight % 2 != 0)) {
    return t_PresetFault::kOddSize420;
  }
  // 0 means no width limit; any other width below 128 drops the preset.
  if (preset.maxWidth != 0 && preset.maxWidth < 128) return t_PresetFault::kNarrowWidth;
  return t_PresetFault::kNone;
}

bool ReadColourOptions(Preset& preset) {
  return ReadColourOptionsChecked(preset) == t_PresetFault::kNone;
}

}  // namespace n_pov
