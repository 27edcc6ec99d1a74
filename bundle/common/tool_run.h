// The outline the AAC encoder and the muxer share around their work: options parsed (an error
// prints the usage and ends with 2), --help, FFmpeg's own log kept to errors, and the result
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

// parse(arguments, options, error) fills `options` (which has `help` and `output`);
// write(options, partialPath, error) does the work and says whether the partial file is whole.
// Returns the exit status: 0 done or help shown, 1 failed, 2 usage error.
template <typename Options, typename Parse, typename Write>
int RunTool(const char* name, const char* usage, int argc, char** argv, Options& options,
            Parse parse, Write write) {
  std::string error;
  if (!parse(Utf8Arguments(argc, argv), options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", name, error.c_str(), usage);
    return 2;
  }
  if (options.help) {
    std::fputs(usage, stdout);
    return 0;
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
    return 1;
  }
  return 0;
}

}  // namespace n_pov::n_tools
