/*
 * Parses bytes with pugixml and, when they form a document, reads it as a configuration twice:
 * once with a report and once without. It returns the first broken rule as text, or an empty
 * string when none broke. CheckDocument first checks the result, the report and the silent reader
 * against each other. It then hands each kept preset to CheckPreset, which tests field ranges and
 * command normalisation, and derives the video settings for a fixed set of ordinary and absurd
 * streams. The fuzz target aborts on any text, and the corpus replay expects none.
 */
#include "document_check.h"

#include <pugixml.hpp>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "app/video_settings.h"

namespace n_pov::n_fuzzing {

namespace {

// A normalised command starts with one space and never holds two spaces in a row: " --crf 20"
// passes, while "--crf 20" and " --crf  20" do not.
bool IsNormalised(const std::wstring& command) {
  return !command.empty() && command[0] == L' ' && command.find(L"  ") == std::wstring::npos;
}

std::string CheckPreset(const Preset& p) {
  if (p.name.empty() || p.suffix.empty()) return "empty name or suffix";
  if (p.quality > 16 || p.compression > 16 || p.speed > 16) return "hint above 16";
  if (p.bitDepth != 8 && p.bitDepth != 10) return "bit depth not 8 or 10";
  // Encoder codes run from 0 to 3, odd for 10-bit and even for 8-bit: code 1 with bit depth 8
  // fails.
  if (p.encoderTool > 3 || (p.encoderTool % 2 == 1) != (p.bitDepth == 10)) {
    return "encoder does not match the bit depth";
  }
  if (p.muxerTool != kMuxerMp4 && p.muxerTool != kNoMuxer) return "muxer neither 5 nor 255";
  if (p.muxerTool == kNoMuxer && !p.muxCmd.empty()) return "raw streams with a muxer command";
  if (!IsNormalised(p.videoCmd)) return "video command not normalised";
  if (!p.audioCmd.empty() && !IsNormalised(p.audioCmd)) return "audio command not normalised";
  if (!p.muxCmd.empty() && !IsNormalised(p.muxCmd)) return "mux command not normalised";
  if (p.colorSpace > 1 || p.subsampling > 2 || p.inputRange > 1 || p.outputRange > 1) {
    return "colour code out of range";
  }
  if (p.standard < -1 || p.standard > 1) return "standard out of range";
  if (p.resizeMethod > t_ResizeMethod::kSpline) return "resize method out of range";
  // Without a width or a height limit, the resize method must be kSpline.
  if (p.maxWidth == 0 && p.maxHeight == 0 && p.resizeMethod != t_ResizeMethod::kSpline) {
    return "resize method read without a limit";
  }
  if (p.maxWidth != 0 && p.maxWidth < 128) return "width limit below 128";
  // Any chroma subsampling needs an even width limit; subsampling 2 also needs an even height
  // limit.
  if (p.subsampling != 0 && p.maxWidth % 2 != 0) return "odd width limit with chroma subsampling";
  if (p.subsampling == 2 && p.maxHeight % 2 != 0) return "odd height limit with 4:2:0";
  // Normalising again must change nothing.
  std::wstring again = p.videoCmd;
  NormaliseCommand(again);
  if (again != p.videoCmd) return "normalising is not idempotent";

  // Whatever the preset, deriving the settings for ordinary and absurd sources must work.
  const std::uint32_t streams[][4] = {
      {1920, 1080, 24000, 1001},
      {721, 481, 30000, 1001},
      {1, 1, 1, 1},
      {0, 0, 25, 1},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1},
      {0x80000000u, 3, 60, 1},
  };
  // Each row is width, height, frame-rate numerator and denominator. Zero sizes and values near
  // the 32-bit limit test the derivation for overflow.
  for (const auto& s : streams) {
    VideoStreamInfo stream{};
    stream.width = s[0];
    stream.height = s[1];
    stream.fpsNumerator = s[2];
    stream.fpsDenominator = s[3];
    const VideoSettings settings = DeriveVideoSettings(stream, p);
    if (settings.standard > 1) return "standard left unresolved";
    if (p.baseBitrate == 0 && settings.bitrate != 0) return "a bitrate without a base bitrate";
    if (p.maxBitrate != 0 && settings.bitrate > p.maxBitrate) return "bitrate above the cap";
  }
  return "";
}

}  // namespace

std::string CheckDocument(const std::uint8_t* data, std::size_t size) {
  pugi::xml_document document;
  // Bytes pugixml cannot parse break no rule, since no configuration is read from them.
  if (!document.load_buffer(data, size)) return "";

  Configuration configuration;
  t_DocumentReport report;
  const bool ok = ReadConfiguration(document, configuration, &report);
  if (ok != !configuration.presets.empty()) return "result does not match the preset list";
  if (ok != (report.fault == t_DocumentFault::kNone))
    return "report fault does not match the result";
  // Every preset element must be either kept or dropped: 5 elements with 3 kept must report
  // exactly 2 dropped.
  if (report.dropped.size() + configuration.presets.size() != report.presetElements) {
    return "presets lost or invented";
  }
  for (std::size_t i = 0; i < report.dropped.size(); ++i) {
    if (report.dropped[i].fault == t_PresetFault::kNone) return "dropped without a fault";
    // Dropped entries must name strictly increasing element indices, so no element is reported
    // twice.
    if (i > 0 && report.dropped[i].index <= report.dropped[i - 1].index) {
      return "dropped indices out of order";
    }
    if (report.dropped[i].index >= report.presetElements) return "dropped index out of range";
    if (PresetFaultText(report.dropped[i].fault)[0] == 0) return "fault without a text";
  }
  if (!ok && DocumentFaultText(report).empty()) return "failure without a text";

  // Reading without a report must give the same result and the same preset count.
  Configuration plain;
  if (ReadConfiguration(document, plain) != ok ||
      plain.presets.size() != configuration.presets.size()) {
    return "the silent reader disagrees with the reporting one";
  }
  for (const Preset& preset : configuration.presets) {
    const std::string broken = CheckPreset(preset);
    if (!broken.empty()) {
      return broken + " in preset \"" + std::string(preset.suffix.begin(), preset.suffix.end()) +
             "\"";
    }
  }
  return "";
}

}  // namespace n_pov::n_fuzzing
