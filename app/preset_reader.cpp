// One preset element into one Preset record. The rules run in a fixed order and the first
// one broken names the fault, so the console program can say why a preset is missing.
#include <pugixml.hpp>

#include "app/attribute_values.h"
#include "app/configuration.h"
#include "app/configuration_report.h"

namespace n_pov {

namespace {

// The index of the matching name is cast to t_ResizeMethod, so this order gives the values: point
// is 0 and spline is 6.
const wchar_t* const kResizeMethods[] = {L"point", L"linear",  L"bicubic", L"gauss",
                                         L"sinc",  L"lanczos", L"spline"};

const wchar_t* Text(const pugi::xml_node& element, const wchar_t* attribute) {
  return element.attribute(attribute).value();  // "" when the element or attribute is missing
}

bool ReadFlag(const pugi::xml_node& element, const wchar_t* attribute, bool& value) {
  return ParseFlag(Text(element, attribute), value);
}

bool ReadUnsigned(const pugi::xml_node& element, const wchar_t* attribute, std::uint32_t& value) {
  return ParseUnsigned(Text(element, attribute), value);
}

bool ReadByte(const pugi::xml_node& element, const wchar_t* attribute, std::uint8_t& value) {
  std::uint32_t wide = 0;
  // A value wider than a byte counts as malformed: 256 fails and leaves the output byte as it was.
  if (!ReadUnsigned(element, attribute, wide) || wide > 255) return false;
  value = static_cast<std::uint8_t>(wide);
  return true;
}

// The suffix ends up inside a file name beside the source (and of its log): it must not
// reach another folder nor hold what no Windows file name may.
bool IsPlainNamePart(const std::wstring& suffix) {
  // Only a suffix that is exactly ".." is refused by this test; "a..b" passes.
  if (suffix == L"..") return false;
  for (const wchar_t c : suffix) {
    // Control characters below 32 and the characters Windows refuses in file names are rejected.
    // Refusing slash and backslash also keeps the name in its folder.
    if (c < 32 || c == L'/' || c == L'\\' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
        c == L'<' || c == L'>' || c == L'|') {
      return false;
    }
  }
  return true;
}

t_PresetFault ReadHint(const pugi::xml_node& hint, Preset& preset) {
  // A missing hint element is reported as such, rather than as a failed quality read from an empty
  // node.
  if (!hint) return t_PresetFault::kHintMissing;
  if (!ReadByte(hint, L"quality", preset.quality)) return t_PresetFault::kQuality;
  if (!ReadByte(hint, L"compression", preset.compression)) return t_PresetFault::kCompression;
  if (!ReadByte(hint, L"speed", preset.speed)) return t_PresetFault::kSpeed;
  // Every byte is read before any range rule, so a quality of 300 reports kQuality while 20
  // reports kQualityAbove16.
  if (!ReadFlag(hint, L"streaming", preset.streaming)) return t_PresetFault::kStreaming;
  // The tooltip draws rating bars of 16 steps.
  if (preset.quality > 16) return t_PresetFault::kQualityAbove16;
  if (preset.compression > 16) return t_PresetFault::kCompressionAbove16;
  if (preset.speed > 16) return t_PresetFault::kSpeedAbove16;
  return t_PresetFault::kNone;
}

// bit_depth wins when it is a byte-sized number; older documents carry use_10bit instead.
t_PresetFault ReadBitDepth(const pugi::xml_node& video, Preset& preset) {
  std::uint32_t depth = 0;
  // A bit_depth over 255, such as 1000, counts as absent and falls back to use_10bit. A value from
  // 0 to 255 other than 8 or 10 is refused.
  if (ReadUnsigned(video, L"bit_depth", depth) && depth <= 255) {
    if (depth != 8 && depth != 10) return t_PresetFault::kBitDepth;
    preset.bitDepth = static_cast<std::uint8_t>(depth);
    return t_PresetFault::kNone;
  }
  bool tenBits = false;
  if (!ReadFlag(video, L"use_10bit", tenBits)) return t_PresetFault::kNoBitDepth;
  preset.bitDepth = tenBits ? 10 : 8;
  return t_PresetFault::kNone;
}

t_PresetFault ReadEncoderTool(const pugi::xml_node& video, Preset& preset) {
  const wchar_t* tool = Text(video, L"tool");
  // The bit depth must be read first, because the same tool name picks its 8-bit or 10-bit row.
  const bool tenBits = preset.bitDepth == 10;
  // An empty or missing tool means x264. The name is compared ignoring ASCII case.
  if (*tool == 0 || EqualsIgnoringCase(tool, L"x264")) {
    preset.encoderTool = tenBits ? kEncoderX264_10 : kEncoderX264_8;
  } else if (EqualsIgnoringCase(tool, L"x265")) {
    preset.encoderTool = tenBits ? kEncoderX265_10 : kEncoderX265_8;
  } else {
    return t_PresetFault::kTool;
  }
  return t_PresetFault::kNone;
}

t_PresetFault ReadLimits(const pugi::xml_node& video, Preset& preset) {
  // Every limit must be present, even when it is 0: a missing max_width fails rather than meaning
  // no limit.
  if (!ReadByte(video, L"pass_count", preset.passCount)) return t_PresetFault::kPassCount;
  if (!ReadUnsigned(video, L"base_bitrate", preset.baseBitrate)) return t_PresetFault::kBaseBitrate;
  if (!ReadUnsigned(video, L"max_bitrate", preset.maxBitrate)) return t_PresetFault::kMaxBitrate;
  if (!ReadUnsigned(video, L"max_width", preset.maxWidth)) return t_PresetFault::kMaxWidth;
  if (!ReadUnsigned(video, L"max_height", preset.maxHeight)) return t_PresetFault::kMaxHeight;
  // With both limits at 0, resize_method is never read, so any value there is accepted.
  if (preset.maxWidth == 0 && preset.maxHeight == 0) {
    return t_PresetFault::kNone;  // nothing is resized
  }
  const wchar_t* method = Text(video, L"resize_method");
  for (std::uint8_t i = 0; i < sizeof kResizeMethods / sizeof kResizeMethods[0]; ++i) {
    // Case is ignored, so "Lanczos" selects row 5.
    if (EqualsIgnoringCase(method, kResizeMethods[i])) {
      preset.resizeMethod = static_cast<t_ResizeMethod>(i);
      return t_PresetFault::kNone;
    }
  }
  return t_PresetFault::kResizeMethod;
}

t_PresetFault ReadMuxing(const pugi::xml_node& muxing, Preset& preset) {
  const std::wstring container = Text(muxing, L"container");
  // The container is compared exactly, so "MP4" is refused, while an empty or missing container
  // means mp4.
  if (container.empty() || container == L"mp4") {
    preset.muxerTool = kMuxerMp4;
    preset.muxCmd = Text(muxing, L"cmd");
    // An empty mux command stays empty instead of becoming a single space.
    if (!preset.muxCmd.empty()) NormaliseCommand(preset.muxCmd);
  } else if (container == L"none") {
    preset.muxerTool = kNoMuxer;
    preset.muxCmd.clear();
  } else {
    return t_PresetFault::kContainer;
  }
  return t_PresetFault::kNone;
}

}  // namespace

// Fields are written as they are read, so on a fault the record is left partly filled.
// ReadConfiguration then discards the whole record.
t_PresetFault ReadPresetChecked(const pugi::xml_node& element, Preset& preset) {
  preset.name = Text(element, L"name");
  if (preset.name.empty()) return t_PresetFault::kName;
  preset.suffix = Text(element, L"suffix");
  if (preset.suffix.empty()) return t_PresetFault::kSuffix;
  // Emptiness is tested first, so an empty suffix reports kSuffix, never kSuffixNotAName.
  if (!IsPlainNamePart(preset.suffix)) return t_PresetFault::kSuffixNotAName;
  // on must parse as a flag, so "true" is refused just as a missing attribute is.
  if (!ReadFlag(element, L"on", preset.on)) return t_PresetFault::kOn;

  t_PresetFault fault = ReadHint(element.child(L"hint"), preset);
  if (fault != t_PresetFault::kNone) return fault;

  preset.audioCmd = Text(element.child(L"audio"), L"cmd");
  // A missing audio element or cmd leaves audioCmd empty; only a non-empty command gets the
  // leading space.
  if (!preset.audioCmd.empty()) NormaliseCommand(preset.audioCmd);

  // A missing video element is not tested itself. Its reads come back empty, and the bit-depth
  // rule reports kNoBitDepth first.
  const pugi::xml_node video = element.child(L"video");
  if ((fault = ReadBitDepth(video, preset)) != t_PresetFault::kNone) return fault;
  if ((fault = ReadEncoderTool(video, preset)) != t_PresetFault::kNone) return fault;
  if ((fault = ReadLimits(video, preset)) != t_PresetFault::kNone) return fault;

  preset.videoCmd = Text(video, L"cmd");
  // The limits are read before the command because the colour check compares maxWidth and
  // maxHeight with the subsampling.
  if (preset.videoCmd.empty()) return t_PresetFault::kVideoCmd;
  if ((fault = ReadColourOptionsChecked(preset)) != t_PresetFault::kNone) return fault;

  // A missing muxing element reads as an empty container, which means mp4 with no command.
  return ReadMuxing(element.child(L"muxing"), preset);
}

bool ReadPreset(const pugi::xml_node& element, Preset& preset) {
  return ReadPresetChecked(element, preset) == t_PresetFault::kNone;
}

// Each case gives the text the console program prints for that fault. A value outside the enum
// falls through to the last return.
const wchar_t* PresetFaultText(t_PresetFault fault) {
  switch (fault) {
    case t_PresetFault::kNone: return L"no fault";
    case t_PresetFault::kName: return L"the name is missing or empty";
    case t_PresetFault::kSuffix: return L"the suffix is missing or empty";
    case t_PresetFault::kOn: return L"\"on\" is missing or not 0 or 1";
    case t_PresetFault::kHintMissing: return L"the hint element is missing";
    case t_PresetFault::kQuality: return L"hint quality is missing or not a number from 0 to 255";
    case t_PresetFault::kCompression:
      return L"hint compression is missing or not a number from 0 to 255";
    case t_PresetFault::kSpeed: return L"hint speed is missing or not a number from 0 to 255";
    case t_PresetFault::kStreaming: return L"hint streaming is missing or not 0 or 1";
    case t_PresetFault::kQualityAbove16: return L"hint quality is above 16";
    case t_PresetFault::kCompressionAbove16: return L"hint compression is above 16";
    case t_PresetFault::kSpeedAbove16: return L"hint speed is above 16";
    case t_PresetFault::kBitDepth: return L"video bit_depth is neither 8 nor 10";
    case t_PresetFault::kNoBitDepth:
      return L"video has neither a bit_depth from 0 to 255 nor a use_10bit of 0 or 1";
    case t_PresetFault::kTool: return L"video tool is neither x264 nor x265";
    case t_PresetFault::kPassCount:
      return L"video pass_count is missing or not a number from 0 to 255";
    case t_PresetFault::kBaseBitrate:
      return L"video base_bitrate is missing or not a 32-bit unsigned number";
    case t_PresetFault::kMaxBitrate:
      return L"video max_bitrate is missing or not a 32-bit unsigned number";
    case t_PresetFault::kMaxWidth:
      return L"video max_width is missing or not a 32-bit unsigned number";
    case t_PresetFault::kMaxHeight:
      return L"video max_height is missing or not a 32-bit unsigned number";
    case t_PresetFault::kResizeMethod:
      return L"a size limit is set but video resize_method is not point, linear, bicubic, gauss, "
             L"sinc, lanczos or spline";
    case t_PresetFault::kVideoCmd: return L"video cmd is missing or empty";
    case t_PresetFault::kOutputCsp:
      return L"--output-csp in the video cmd is not rgb, i420, i422 or i444";
    case t_PresetFault::kInputRange: return L"--input-range in the video cmd is not auto, tv or pc";
    case t_PresetFault::kRange: return L"--range in the video cmd is not auto, tv or pc";
    case t_PresetFault::kColorMatrix:
      return L"--colormatrix in the video cmd is not undef, bt709, bt470bg or smpte170m";
    case t_PresetFault::kColorPrim:
      return L"--colorprim in the video cmd is not undef, bt709, bt470bg or smpte170m";
    case t_PresetFault::kOddWidth422: return L"max_width must be even for 4:2:2 output";
    case t_PresetFault::kOddSize420:
      return L"max_width and max_height must be even for 4:2:0 output";
    case t_PresetFault::kNarrowWidth: return L"max_width must be 0 or at least 128";
    case t_PresetFault::kContainer: return L"muxing container is neither mp4 nor none";
    // This one text covers both of IsPlainNamePart's refusals: the ".." suffix and the refused
    // characters.
    case t_PresetFault::kSuffixNotAName:
      return L"the suffix holds a path separator, a colon, a \"..\" part or a character no file "
             L"name may hold";
  }
  return L"unknown fault";
}

}  // namespace n_pov
