// Whether a tool that failed to start is started again.
//
// Only a failure of the system's own start-up is passing: Windows reports it as
// ERROR_INTERNAL_ERROR (Wine does so when the new process dies in its loader, which a busy
// machine now and then makes it do, before a single instruction of the tool has run). A
// missing file, a bad image or a refusal stays what it is and is reported at once.
#pragma once

#include <cstdint>

namespace n_pov::n_system {

constexpr int kLaunchAttempts = 3;
constexpr std::uint32_t kLaunchRetryPauseMs = 100;

// `attempt` counts from 1: the start that just failed with `error`.
bool StartAgainAfter(std::uint32_t error, int attempt);

}  // namespace n_pov::n_system
