// The outline the AAC encoder and the muxer share around their work: options parsed (an error
// prints the usage and ends with kUsage), --help, FFmpeg's own log kept to errors, and the result
// written as OUTPUT.partial and moved over OUTPUT only once complete, so a failed run never
// leaves a half-written file under the name it was asked for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "bundle/common/tool_platform.h"

namespace n_pov::n_tools {

// The tools' exit statuses.
enum class t_ToolExit : int {
  kDone = 0,    // the output is whole, or the help was shown
  kFailed = 1,  // the reason went to the error output; no output file is left
  kUsage = 2,   // the options were wrong: the usage went to the error output
};

// parse(arguments, options, error) fills `options` (which has `help` and `output`);
// write(options, partialPath, error) does the work and says whether the partial file is whole.
template <typename OptionSet, typename Parse, typename Write>
t_ToolExit RunTool(const char* name, const char* usage, int argc, char** argv, OptionSet& options,
                   Parse parse, Write write) {
  std::string error;
  if (!parse(Utf8Arguments(argc, argv), options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", name, error.c_str(), usage);
    return t_ToolExit::kUsage;
  }
  if (options.help) {
    std::fputs(usage, stdout);
    return t_ToolExit::kDone;
  }
  av_log_set_level(AV_LOG_ERROR);
  const std::string partial = options.output + ".partial";
  bool ok = write(options, partial, error);
  if (ok && !ReplaceFile(partial, options.output)) {
    ok = false;
    error = "cannot rename the output to \"" + options.output + "\"";
  }
  if (!ok) {
    RemoveFile(partial);
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return t_ToolExit::kFailed;
  }
  return t_ToolExit::kDone;
}

}  // namespace n_pov::n_tools
