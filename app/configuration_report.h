// Why a preset was dropped and why a configuration source was passed over.
// The window program loads in silence; the console program prints this report. Both run
// the same code: the plain functions of configuration.h are these with the report unused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/configuration.h"

namespace n_pov {

// The rule a preset broke, in the order ReadPreset tests them.
enum class t_PresetFault : std::uint8_t {
  kNone,
  kName,
  kSuffix,
  kOn,
  kHintMissing,
  kQuality,
  kCompression,
  kSpeed,
  kStreaming,
  kQualityAbove16,
  kCompressionAbove16,
  kSpeedAbove16,
  kBitDepth,
  kNoBitDepth,
  kTool,
  kPassCount,
  kBaseBitrate,
  kMaxBitrate,
  kMaxWidth,
  kMaxHeight,
  kResizeMethod,
  kVideoCmd,
  kOutputCsp,
  kInputRange,
  kRange,
  kColorMatrix,
  kColorPrim,
  kOddWidth422,
  kOddSize420,
  kNarrowWidth,
  kContainer,
  kSuffixNotAName,  // tested right after kSuffix; last here so the other values keep theirs
};

const wchar_t* PresetFaultText(t_PresetFault fault);  // plain English, no trailing period

t_PresetFault ReadPresetChecked(const pugi::xml_node& element, Preset& preset);
t_PresetFault ReadColourOptionsChecked(Preset& preset);

struct t_DroppedPreset {
  std::size_t index = 0;  // 0-based among the preset elements
  std::wstring name;      // the name attribute as written, empty when missing
  t_PresetFault fault = t_PresetFault::kNone;
};

enum class t_DocumentFault : std::uint8_t {
  kNone,
  kNoRoot,            // no kivo_encoder element
  kNoPresetsElement,  // kivo_encoder has no presets child
  kNoPresetElement,   // presets holds no preset element
  kAllDropped,        // every preset broke a rule
};

struct t_DocumentReport {
  t_DocumentFault fault = t_DocumentFault::kNone;
  std::size_t presetElements = 0;
  std::vector<t_DroppedPreset> dropped;
};

std::wstring DocumentFaultText(const t_DocumentReport& report);

bool ReadConfiguration(const pugi::xml_document& document, Configuration& configuration,
                       t_DocumentReport* report);

enum class t_SourceKind : std::uint8_t { kArgument, kBesideProgram, kEmbedded };

struct t_SourceAttempt {
  t_SourceKind kind = t_SourceKind::kEmbedded;
  std::wstring location;      // the path as tried, or "embedded"
  bool parsed = false;        // the XML library accepted the bytes
  std::wstring loadError;     // why not, when !parsed
  t_DocumentReport document;  // what the reader made of it, when parsed

  bool Succeeded() const { return parsed && document.fault == t_DocumentFault::kNone; }
  std::wstring FailureText() const;  // empty when it succeeded
};

struct t_ConfigurationReport {
  std::vector<t_SourceAttempt> attempts;  // in the order tried; the last one won, if any did

  const t_SourceAttempt* Winner() const {
    return !attempts.empty() && attempts.back().Succeeded() ? &attempts.back() : nullptr;
  }
};

// What LoadConfiguration reads, gathered from the process: the command line (program
// first), the path of the file beside the program, the embedded default (may be absent).
struct t_ConfigurationSources {
  std::vector<std::wstring> arguments;
  std::wstring besideProgram;
  const std::uint8_t* embeddedBegin = nullptr;
  const std::uint8_t* embeddedEnd = nullptr;
};

t_ConfigurationSources ProcessConfigurationSources();

// The three sources in order; on success the Configuration holds the winner's presets and
// logging flag, otherwise it is left untouched.
bool LoadConfigurationFrom(const t_ConfigurationSources& sources, Configuration& configuration,
                           t_ConfigurationReport* report);
bool LoadConfiguration(Configuration& configuration, t_ConfigurationReport* report);

}  // namespace n_pov
