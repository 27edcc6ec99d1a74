// What the build knew about the program and the tools it packed into the archive. The
// build writes the definition (bundle/tool_versions.cmake) from project(VERSION), the
// edition, and the version headers of the FFmpeg the proxy was compiled against, so no
// version is ever typed by hand.
#pragma once

#include "bundle/tool_table.h"

namespace n_pov {

struct t_BuildFacts {
  const char* programVersion;  // "1.4.6"
  unsigned edition;            // 32 or 64 for the Windows programs; 0 for the native one
  bool systemEncoders;         // the encoder rows start the system's x264 and x265
  bool testTools;              // the archive holds the test tools instead of the real ones
  const char* ffmpegVersion;   // the FFmpeg release, e.g. "5.1.9"; "" with test tools
  // The versions of the FFmpeg libraries, the rows after the proxy, in tool-table order.
  const char* libraryVersions[kToolCount - kToolProxy - 1];
};

extern const t_BuildFacts kBuildFacts;

}  // namespace n_pov
