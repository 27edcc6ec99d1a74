/*
 * Loads the configuration and prints the source that won, the logging flag, every valid preset and
 * the dropped ones, as plain text or as one JSON object. PresetsCommand checks the arguments,
 * loads through LoadConfigurationOrSay, then hands the configuration and its report to PresetsText
 * or PresetsJson. Both read the report's Winner() for the source and its dropped presets, so a
 * null winner prints as "none" or an empty string with no dropped entries. RunPresetsCommand only
 * adds the process's own configuration sources, which keeps PresetsCommand usable with any sources
 * given.
 */
#include "cli/presets_command.h"

#include <cstdint>

#include "cli/command_preamble.h"
#include "cli/json_text.h"
#include "system/file.h"

namespace n_pov {

namespace {

const char kUsage[] =
    "usage: kivo-encoder presets [CONFIG.xml ...] [--json]\n"
    "\n"
    "Loads the configuration as Kivo Encoder does: the CONFIG.xml arguments from the last\n"
    "to the first, then \"Kivo Encoder.config.xml\" beside the program, then the embedded\n"
    "default. The first source with a valid preset wins. Prints that source, the logging\n"
    "flag, every valid preset and every dropped one with the rule it broke.\n"
    "\n"
    "  --json    print one JSON object instead of text\n"
    "  --help    print this help\n"
    "\n"
    "exit status: 0 presets found, 2 usage error, 3 no source yields a preset\n";

const char kUsageHint[] = "try: kivo-encoder presets --help\n";

// Takes a 64-bit unsigned value so that every unsigned preset field, whatever its width, prints as
// plain decimal through one helper.
std::string Number(std::uint64_t value) { return std::to_string(value); }

// Turns the encoder enum into the tool's file name; any value outside the four listed cases prints
// as "none" instead of failing.
const wchar_t* EncoderToolName(t_EncoderTool tool) {
  switch (tool) {
    case kEncoderX264_8: return L"x264-8.exe";
    case kEncoderX264_10: return L"x264-10.exe";
    case kEncoderX265_8: return L"x265-8.exe";
    case kEncoderX265_10: return L"x265-10.exe";
    default: return L"none";
  }
}

// Only kMuxerMp4 has a tool name; every other value shows as "none".
const wchar_t* MuxerToolName(t_MuxerTool tool) {
  return tool == kMuxerMp4 ? L"lsmash.exe" : L"none";
}

// One JSON object per preset with keys in a fixed order. Text fields go through JsonString for
// quoting and escaping. Coded fields such as colorSpace, encoderTool and muxerTool appear as bare
// numbers, without the names the text form adds.
std::string PresetJson(const Preset& p) {
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  std::string out = "{";
  out += "\"name\": " + JsonString(p.name);
  out += ", \"suffix\": " + JsonString(p.suffix);
  out += ", \"audioCmd\": " + JsonString(p.audioCmd);
  out += ", \"videoCmd\": " + JsonString(p.videoCmd);
  out += ", \"muxCmd\": " + JsonString(p.muxCmd);
  out += ", \"maxWidth\": " + Number(p.maxWidth);
  out += ", \"maxHeight\": " + Number(p.maxHeight);
  out += ", \"baseBitrate\": " + Number(p.baseBitrate);
  out += ", \"maxBitrate\": " + Number(p.maxBitrate);
  out += ", \"passCount\": " + Number(p.passCount);
  out += ", \"bitDepth\": " + Number(p.bitDepth);
  out += ", \"colorSpace\": " + Number(p.colorSpace);
  out += ", \"subsampling\": " + Number(p.subsampling);
  // standard is converted to int before printing, so it does not go through the unsigned Number
  // helper.
  out += ", \"standard\": " + std::to_string(static_cast<int>(p.standard));
  out += ", \"inputRange\": " + Number(p.inputRange);
  out += ", \"outputRange\": " + Number(p.outputRange);
  out += ", \"resizeMethod\": " + Number(static_cast<unsigned>(p.resizeMethod));
  out += ", \"on\": " + flag(p.on);
  out += ", \"encoderTool\": " + Number(p.encoderTool);
  out += ", \"muxerTool\": " + Number(p.muxerTool);
  out += ", \"quality\": " + Number(p.quality);
  out += ", \"compression\": " + Number(p.compression);
  out += ", \"speed\": " + Number(p.speed);
  out += ", \"streaming\": " + flag(p.streaming);
  return out + "}";
}

// Builds, for example, `preset 3 "Web": reason`; when the dropped preset has no name the quoted
// part is left out, giving `preset 3: reason`.
std::string DroppedText(const t_DroppedPreset& dropped) {
  std::string out = "preset " + Number(dropped.index);
  if (!dropped.name.empty()) out += " \"" + Utf8(dropped.name) + "\"";
  return out + ": " + Utf8(PresetFaultText(dropped.fault));
}

// A source that was passed over, with the presets it dropped.
std::string FailedAttemptText(const t_SourceAttempt& attempt, const char* indent) {
  // The first line holds the attempt's location and why it failed. Each preset that attempt
  // dropped follows on its own line, indented two spaces more.
  std::string out =
      std::string(indent) + Utf8(attempt.location) + ": " + Utf8(attempt.FailureText()) + "\n";
  for (const t_DroppedPreset& dropped : attempt.document.dropped) {
    out += std::string(indent) + "  " + DroppedText(dropped) + "\n";
  }
  return out;
}

// The text is not escaped, only wrapped in quotes, so an empty command still shows visibly as "".
std::string Quoted(const std::wstring& text) { return "\"" + Utf8(text) + "\""; }

// One "key value" line per preset field. A coded field prints as its number followed by its name
// in brackets, for example "2 (name)". A zero maxWidth or maxHeight is marked "no limit" and a
// zero maxBitrate "no bound".
std::string PresetBlock(std::size_t index, const Preset& p) {
  auto line = [](const char* key, const std::string& value) {
    std::string padded = key;
    // Padding each key to 14 characters lines the values up at column 16; the longest key,
    // "resizeMethod", has 12 characters, so at least two spaces always remain.
    padded.resize(14, ' ');
    return "  " + padded + value + "\n";
  };
  auto coded = [](unsigned value, const wchar_t* name) {
    return std::to_string(value) + " (" + Utf8(name) + ")";
  };
  std::string out = "preset " + Number(index) + ": " + Utf8(p.name) + "\n";
  out += line("suffix", Utf8(p.suffix));
  out += line("on", p.on ? "yes" : "no");
  out += line("audioCmd", Quoted(p.audioCmd));
  out += line("videoCmd", Quoted(p.videoCmd));
  out += line("muxCmd", Quoted(p.muxCmd));
  out += line("maxWidth", Number(p.maxWidth) + (p.maxWidth ? "" : " (no limit)"));
  out += line("maxHeight", Number(p.maxHeight) + (p.maxHeight ? "" : " (no limit)"));
  out += line("baseBitrate", Number(p.baseBitrate));
  out += line("maxBitrate", Number(p.maxBitrate) + (p.maxBitrate ? "" : " (no bound)"));
  out += line("passCount", Number(p.passCount));
  out += line("bitDepth", Number(p.bitDepth));
  out += line("colorSpace", coded(p.colorSpace, ColorSpaceName(p.colorSpace)));
  out += line("subsampling", coded(p.subsampling, SubsamplingName(p.subsampling)));
  out += line("standard", std::to_string(static_cast<int>(p.standard)) + " (" +
                              Utf8(StandardName(p.standard)) + ")");
  out += line("inputRange", coded(p.inputRange, RangeName(p.inputRange)));
  out += line("outputRange", coded(p.outputRange, RangeName(p.outputRange)));
  out += line("resizeMethod",
              coded(static_cast<unsigned>(p.resizeMethod), ResizeMethodName(p.resizeMethod)));
  out += line("encoderTool", coded(p.encoderTool, EncoderToolName(p.encoderTool)));
  out += line("muxerTool", coded(p.muxerTool, MuxerToolName(p.muxerTool)));
  out += line("quality", Number(p.quality));
  out += line("compression", Number(p.compression));
  out += line("speed", Number(p.speed));
  out += line("streaming", p.streaming ? "yes" : "no");
  return out;
}

}  // namespace

std::string PresetsJson(const Configuration& configuration, const t_ConfigurationReport& report) {
  const t_SourceAttempt* winner = report.Winner();
  // A null winner gives an empty source string here and an empty "dropped" array below.
  std::string out = "{\"source\": " + JsonString(winner ? winner->location : std::wstring());
  out += ", \"logging\": ";
  out += configuration.logging ? "true" : "false";
  out += ", \"presets\": [";
  for (std::size_t i = 0; i < configuration.presets.size(); ++i) {
    // A comma goes before every element except the first, so the array is valid JSON for zero, one
    // or many presets.
    out += (i ? ", " : "") + PresetJson(configuration.presets[i]);
  }
  out += "], \"dropped\": [";
  if (winner) {
    for (std::size_t i = 0; i < winner->document.dropped.size(); ++i) {
      const t_DroppedPreset& dropped = winner->document.dropped[i];
      out += i ? ", " : "";
      out += "{\"index\": " + Number(dropped.index) + ", \"name\": " + JsonString(dropped.name) +
             ", \"reason\": " + JsonString(PresetFaultText(dropped.fault)) + "}";
    }
  }
  // The trailing newline makes the printed object end its line on the console.
  return out + "]}\n";
}

std::string PresetsText(const Configuration& configuration, const t_ConfigurationReport& report) {
  const t_SourceAttempt* winner = report.Winner();
  std::string out = "source: " + (winner ? Utf8(winner->location) : std::string("none")) + "\n";
  out += std::string("logging: ") + (configuration.logging ? "on" : "off") + "\n";
  // Every attempt except the last counts as passed over; with a single attempt the whole section
  // is left out.
  if (report.attempts.size() > 1) {
    out += "passed over:\n";
    for (std::size_t i = 0; i + 1 < report.attempts.size(); ++i) {
      out += FailedAttemptText(report.attempts[i], "  ");
    }
  }
  for (std::size_t i = 0; i < configuration.presets.size(); ++i) {
    out += "\n" + PresetBlock(i, configuration.presets[i]);
  }
  out += "\n";
  // Both the case with no winner and a winner with nothing dropped print "dropped: none".
  if (!winner || winner->document.dropped.empty()) {
    out += "dropped: none\n";
  } else {
    out += "dropped:\n";
    for (const t_DroppedPreset& dropped : winner->document.dropped) {
      out += "  " + DroppedText(dropped) + "\n";
    }
  }
  return out;
}

std::string NoConfigurationText(const t_ConfigurationReport& report) {
  // Lists every attempt, each with its failure and its dropped presets, so the user can see why no
  // source gave a preset.
  std::string out = "kivo-encoder: no usable configuration; tried:\n";
  for (const t_SourceAttempt& attempt : report.attempts) out += FailedAttemptText(attempt, "  ");
  return out;
}

int PresetsCommand(const std::vector<std::wstring>& arguments,
                   const t_ConfigurationSources& sources, t_CliOutput& output) {
  bool json = false;
  // Help is handled before the arguments are checked.
  if (AsksForHelp(arguments)) {
    output.Out(kUsage);
    return kExitSuccess;
  }
  // Only --json and names ending in .xml get past this loop. The .xml names need no handling here
  // because the loader reads them from the command line.
  for (const std::wstring& argument : arguments) {
    if (argument == L"--json") {
      json = true;
    } else if (IsOption(argument)) {
      output.Err("kivo-encoder presets: unknown option " + Utf8(argument) + "\n" + kUsageHint);
      return kExitUsage;
    } else if (!n_system::HasExtension(argument, L"XML")) {
      // The program only takes arguments ending in .xml as configurations; saying so beats
      // silently ignoring the file the user meant.
      output.Err("kivo-encoder presets: " + Utf8(argument) +
                 " is not a configuration file name (it must end in .xml)\n" + kUsageHint);
      return kExitUsage;
    }
  }

  Configuration configuration;
  t_ConfigurationReport report;
  // When the load fails, the exit status is 3 and nothing goes to the output stream.
  if (!LoadConfigurationOrSay(sources, configuration, report, output)) return kExitNoConfiguration;
  // The same configuration and report feed either form, so the text and the JSON always describe
  // the same load.
  output.Out(json ? PresetsJson(configuration, report) : PresetsText(configuration, report));
  return kExitSuccess;
}

int RunPresetsCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output) {
  return PresetsCommand(arguments, ProcessConfigurationSources(), output);
}

}  // namespace n_pov
