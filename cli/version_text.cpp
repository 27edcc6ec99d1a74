/*
 * Turns a tool-version report into the version command's text. FirstLine and WithoutLevelTag
 * reduce a tool's output to one readable line, and AnswerLine picks what to say for one asked tool
 * from its start error, whether it ended, its exit code and its output. VersionText writes a
 * header and one aligned line per entry of the tool table. Only tools with an index before
 * kToolAudioEncoder are described from their answers; the rest are described from the build facts.
 */
#include "cli/version_text.h"

#include <algorithm>

#include "cli/json_text.h"

namespace n_pov {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The first line with something on it, without the blanks around it.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t first = start, last = end;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (first < last) return text.substr(first, last - first);
    // After the last line end equals the text's size, so start passes it and the loop ends; an
    // empty or all-blank text gives an empty string.
    start = end + 1;
  }
  return std::string();
}

// "x265 [info]: HEVC encoder version 3.5" -> "x265 HEVC encoder version 3.5".
std::string WithoutLevelTag(const std::string& line) {
  const std::size_t open = line.find(" [");
  // The tag must follow the first word: the first space has to be the one before "[", and the line
  // must not start with it.
  if (open == std::string::npos || open == 0 || line.find(' ') != open) return line;
  const std::size_t close = line.find("]: ", open);
  if (close == std::string::npos) return line;
  // Only lowercase letters may stand between the brackets; anything else leaves the line as it
  // was.
  for (std::size_t i = open + 2; i < close; ++i) {
    if (line[i] < 'a' || line[i] > 'z') return line;
  }
  return line.substr(0, open) + line.substr(close + 2);
}

}  // namespace

std::string AnswerLine(const t_ToolAnswer& answer, unsigned deadlineSeconds) {
  // The checks run in order, so a start error hides everything else and an unfinished run never
  // reports an exit code.
  if (answer.startError != 0) {
    return "cannot be started (error " + std::to_string(answer.startError) + ")";
  }
  if (!answer.ended) return "no answer within " + std::to_string(deadlineSeconds) + " s";
  if (answer.exitCode != 0) {
    // The native encoder entries say on standard error which program they could not find.
    std::string why = FirstLine(answer.errors);
    if (why.empty()) why = FirstLine(answer.output);
    return "not available (exit code " + std::to_string(answer.exitCode) + ")" +
           (why.empty() ? "" : ": " + why);
  }
  std::string line = FirstLine(answer.output);
  if (line.empty()) line = FirstLine(answer.errors);
  if (line.empty()) return "gave no version (exit code 0)";
  return WithoutLevelTag(line);
}

std::string VersionText(const t_BuildFacts& build, const t_ToolVersionReport& report,
                        const wchar_t* const* toolNames, unsigned deadlineSeconds) {
  std::string text = std::string("kivo-encoder ") + build.programVersion + "\n";
  if (build.edition != 0) {
    const std::string bits = std::to_string(build.edition);
    text += "edition " + bits + ": Kivo Encoder " + bits + ", for " + bits + "-bit Windows\n";
  }
  text += "\ntools a task runs:\n";

  // The longest name plus two spaces sets the column the answers start in; the padding counts
  // bytes of the UTF-8 names.
  std::size_t width = 0;
  for (std::size_t i = 0; i < kToolCount; ++i) {
    width = std::max(width, Utf8(toolNames[i]).size());
  }
  for (std::size_t i = 0; i < kToolCount; ++i) {
    std::string name = Utf8(toolNames[i]);
    name.resize(width + 2, ' ');
    // An answer counts only when the tools were unpacked and the report has an entry at this
    // index.
    const bool answered = report.unpacked && i < report.tools.size();
    const bool beside = answered && report.tools[i].besideProgram;
    std::string says;
    if (i < kToolAudioEncoder) {
      if (!answered) {
        says =
            "unknown: the tools could not be unpacked (error " + std::to_string(report.error) + ")";
      } else {
        says = AnswerLine(report.tools[i], deadlineSeconds);
      }
    } else if (beside) {
      says = "the user's own";
    } else if (build.testTools) {
      says = "a test tool";
    } else if (i <= kToolProxy) {
      says = std::string(build.programVersion) + ", built with the program";
    } else {
      // The first tool after kToolProxy takes libraryVersions[0], the next libraryVersions[1], and
      // so on.
      says = std::string(build.libraryVersions[i - kToolProxy - 1]) + " (FFmpeg " +
             build.ffmpegVersion + ")";
    }
    // A copy beside the program replaces the carried tool, in tasks as here.
    if (beside) says += " (the copy beside the program: " + Utf8(report.tools[i].path) + ")";
    text += "  " + name + says + "\n";
  }
  if (build.systemEncoders) text += "x264 and x265 are the system's.\n";
  if (build.testTools) text += "This build's archive holds test tools in place of the real ones.\n";
  return text;
}

}  // namespace n_pov
