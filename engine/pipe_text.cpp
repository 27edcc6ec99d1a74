// Tool output as text, the same on every platform: each byte of the pipe widened to the
// UTF-16 unit of the same value, as the log shows tool output.
#include "engine/child_process.h"
#include "engine/media_probe.h"

namespace n_pov {

std::wstring ReadWaiting(PipeHandle pipe, std::uint32_t n) {
  return WidenBytes(ReadWaitingBytes(pipe, n));
}

}  // namespace n_pov
