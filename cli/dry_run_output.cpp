/*
 * Renders dry-run entries, each a task with its plan, as readable text or a JSON array. An
 * accepted plan shows its video settings and tool launches, plus result files in the text form
 * only; otherwise the task's error, or "not probed" when it has none. The JSON form reports a
 * task's error even when its plan is accepted, while the text form shows it only for an unaccepted
 * plan.
 */
#include "cli/dry_run_output.h"

#include "cli/json_text.h"
#include "tools/tool_archive.h"

namespace n_pov {

namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }

// A row outside the table prints "?" rather than indexing past kToolNames.
std::wstring ToolName(std::size_t row) { return row < kToolCount ? kToolNames[row] : L"?"; }

// Every field is written as a bare number; resizeMethod is cast so its enum value prints as an
// integer.
std::string SettingsJson(const VideoSettings& d) {
  return "{\"outputWidth\": " + Number(d.outputWidth) +
         ", \"outputHeight\": " + Number(d.outputHeight) + ", \"bitDepth\": " + Number(d.bitDepth) +
         ", \"colorSpace\": " + Number(d.colorSpace) +
         ", \"subsampling\": " + Number(d.subsampling) + ", \"standard\": " + Number(d.standard) +
         ", \"inputRange\": " + Number(d.inputRange) +
         ", \"outputRange\": " + Number(d.outputRange) +
         ", \"resizeMethod\": " + Number(static_cast<unsigned>(d.resizeMethod)) +
         ", \"bitrate\": " + Number(d.bitrate) + "}";
}

std::string SettingsText(const VideoSettings& d) {
  return Number(d.outputWidth) + "x" + Number(d.outputHeight) + ", " + Number(d.bitDepth) +
         "-bit " + Utf8(ColorSpaceName(d.colorSpace)) + " " + Utf8(SubsamplingName(d.subsampling)) +
         ", " + Utf8(StandardName(d.standard)) + ", input range " + Utf8(RangeName(d.inputRange)) +
         ", output range " + Utf8(RangeName(d.outputRange)) + ", resize " +
         Utf8(ResizeMethodName(d.resizeMethod)) + ", bitrate " +
         (d.bitrate ? Number(d.bitrate) + " kbit/s"
                    : std::string("none (the preset's own rate control)"));
}

}  // namespace

std::wstring TaskErrorText(const Task& task) {
  // statusText counts as an error only in the kError state; every other state yields an empty
  // string.
  return task.state == kError ? task.statusText : std::wstring();
}

std::string DryRunText(const std::vector<t_DryRunEntry>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const t_DryRunEntry& e = entries[i];
    // Tasks are numbered from 1.
    out += "task " + Number(i + 1) + ": " + Utf8(e.task.sourcePath) + ", preset \"" +
           Utf8(e.task.preset->name) + "\"\n";
    if (!e.plan.accepted) {
      const std::wstring error = TaskErrorText(e.task);
      out += "  error: " + Utf8(error.empty() ? std::wstring(L"not probed") : error) + "\n";
      continue;
    }
    out += "  video settings: " + SettingsText(e.plan.videoSettings) + "\n";
    for (const t_PlannedLaunch& launch : e.plan.launches) {
      out += "  launch " + Utf8(ToolName(launch.tool)) + " \"" + Utf8(launch.arguments) + "\"\n";
    }
    for (const std::wstring& result : e.plan.outputFiles) out += "  result " + Utf8(result) + "\n";
  }
  return out;
}

std::string DryRunJson(const std::vector<t_DryRunEntry>& entries) {
  std::string out = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const t_DryRunEntry& e = entries[i];
    // Every entry after the first starts on a new line.
    out += i ? ",\n " : "";
    out += "{\"source\": " + JsonString(e.task.sourcePath) +
           ", \"preset\": " + JsonString(e.task.preset->name);
    const std::wstring error = TaskErrorText(e.task);
    out += ", \"error\": ";
    // An error text wins; an unaccepted plan without one reads "not probed"; only an accepted,
    // error-free task gets null.
    if (!error.empty()) {
      out += JsonString(error);
    } else if (!e.plan.accepted) {
      out += JsonString(L"not probed");
    } else {
      out += "null";
    }
    out += ", \"videoSettings\": " +
           (e.plan.accepted ? SettingsJson(e.plan.videoSettings) : std::string("null"));
    out += ", \"launches\": [";
    // Testing accepted in the loop condition leaves the launches array empty for an unaccepted
    // plan.
    for (std::size_t j = 0; e.plan.accepted && j < e.plan.launches.size(); ++j) {
      const t_PlannedLaunch& launch = e.plan.launches[j];
      out += j ? ", " : "";
      out += "{\"tool\": " + JsonString(ToolName(launch.tool)) +
             ", \"arguments\": " + JsonString(launch.arguments) + "}";
    }
    out += "]}";
  }
  // No entries give "[]" and a newline.
  return out + "]\n";
}

}  // namespace n_pov
