#include "tests/engine/process_support.h"

#include <chrono>
#include <thread>

#include "system/file.h"

namespace n_pov::n_test {

void Pause(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string CollectOutput(ChildProcess& child, PipeHandle pipe, std::uint32_t timeoutMs) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = !child.HasProcess();
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::uint32_t n = BytesWaiting(pipe)) {
      output += ReadWaitingBytes(pipe, n);
      continue;
    }
    // Everything the tool wrote is in the pipe once it has ended: one more look, then stop.
    if (ended) break;
    ended = child.Wait(0) != WaitResult::Running;
    if (!ended) Pause(1);
  }
  return output;
}

}  // namespace n_pov::n_test
