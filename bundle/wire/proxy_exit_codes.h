// How the media proxy ends: its exit codes, which the engine reads to tell whose failure a
// failed transfer was.
#pragma once

namespace n_pov::n_proxy {

enum t_ExitCode : int {
  kExitOk = 0,
  kExitBadRequest = 1,
  kExitBadSource = 2,
  kExitBadStream = 3,
  kExitOutputClosed = 4,  // the tool reading its output went away
  kExitNoData = 5,
};

}  // namespace n_pov::n_proxy
