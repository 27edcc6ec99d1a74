#include "tests/system/process_support.h"

#include <chrono>
#include <thread>

#include "system/file.h"

namespace n_pov::n_test {

void Pause(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string CollectOutput(n_system::ChildProcess& child, n_system::t_PipeHandle pipe,
                          std::uint32_t timeoutMs) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = !child.HasProcess();
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::uint32_t n = n_system::BytesWaiting(pipe)) {
      output += n_system::ReadWaitingBytes(pipe, n);
      continue;
    }
    // Everything the tool wrote is in the pipe once it has ended: one more look, then stop.
    if (ended) break;
    ended = child.Wait(0) != n_system::WaitResult::Running;
    if (!ended) Pause(1);
  }
  return output;
}

}  // namespace n_pov::n_test
