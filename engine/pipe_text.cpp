// Tool output as text, the same on every platform: each byte of the pipe widened to the
// UTF-16 unit of the same value, as the log shows tool output (tools write ASCII progress
// text, and no code-page guess is made for the rest).
#include "engine/pipe_text.h"

#include "engine/media_probe.h"

namespace n_pov {

std::wstring ReadWaiting(n_system::t_PipeHandle pipe, std::uint32_t n) {
  return WidenBytes(n_system::ReadWaitingBytes(pipe, n));
}

}  // namespace n_pov
