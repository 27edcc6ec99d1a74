// The configuration document and its presets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bundle/tool_table.h"
#include "bundle/wire/colour_codes.h"
#include "bundle/wire/video_settings_block.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace n_pov {

// The tool-table rows a preset names (bundle/tool_table.txt).
enum t_EncoderTool : std::uint8_t {
  kEncoderX264_8 = kToolX264_8,
  kEncoderX264_10 = kToolX264_10,
  kEncoderX265_8 = kToolX265_8,
  kEncoderX265_10 = kToolX265_10,
  kNoEncoder = 255,
};
enum t_MuxerTool : std::uint8_t {
  kMuxerMp4 = kToolMuxer,
  kNoMuxer = 255,  // none: raw streams are kept
};

struct Preset {
  std::wstring name;
  std::wstring suffix;
  std::wstring audioCmd;
  std::wstring videoCmd;
  std::wstring muxCmd;
  std::uint32_t maxWidth = 0;
  std::uint32_t maxHeight = 0;
  std::uint32_t baseBitrate = 0;
  std::uint32_t maxBitrate = 0;
  std::uint8_t passCount = 0;
  std::uint8_t bitDepth = 0;
  t_ColourSpace colorSpace = kColourYCbCr;
  t_Subsampling subsampling = kSubsampling420;
  t_ColourStandard standard = kStandardAutomatic;
  t_ColourRange inputRange = kRangeTv;
  t_ColourRange outputRange = kRangeTv;
  t_ResizeMethod resizeMethod = t_ResizeMethod::kSpline;
  bool on = false;
  t_EncoderTool encoderTool = kNoEncoder;
  t_MuxerTool muxerTool = kNoMuxer;
  std::uint8_t quality = 0;
  std::uint8_t compression = 0;
  std::uint8_t speed = 0;
  bool streaming = false;
};

struct Configuration {
  std::vector<Preset> presets;  // never resized after loading: tasks point into it
  bool logging = false;
};

// Names of the value codes, as the task log prints them.
const wchar_t* ColorSpaceName(unsigned code);            // "RGB", "YCbCr"
const wchar_t* SubsamplingName(unsigned code);           // "4:4:4", "4:2:2", "4:2:0"
const wchar_t* StandardName(int code);                   // "bt601", "bt709", "bt2020", else "auto"
const wchar_t* RangeName(unsigned code);                 // "TV", "PC"
const wchar_t* ResizeMethodName(t_ResizeMethod method);  // "point" .. "spline", else "unknown"

// The three sources in order: ".xml" command-line arguments last-first, the file
// "Kivo Encoder.config.xml" beside the program, the embedded resource 105.
bool LoadConfiguration(Configuration& configuration);

// One parsed document: the logging flag and every valid preset, in document order.
// True when at least one preset is valid.
bool ReadConfiguration(const pugi::xml_document& document, Configuration& configuration);
// Fills one record that holds the defaults; false drops the preset.
bool ReadPreset(const pugi::xml_node& element, Preset& preset);

// Runs of spaces become one space, and the text gets a leading space, so that every
// option, the first included, can be found with a space on both sides.
void NormaliseCommand(std::wstring& command);
// The value after the last occurrence of `option` (e.g. L" --range "), up to the next
// space. False (and an empty value) when the option text does not occur.
bool FindOptionValue(const std::wstring& command, const wchar_t* option, std::wstring& value);
// Cuts the last " --input-range <value>" out of the command; the pipeline adds its own.
void RemoveInputRange(std::wstring& command);
// Normalises videoCmd and sets the colour fields from its options; false drops the preset.
bool ReadColourOptions(Preset& preset);

}  // namespace n_pov
