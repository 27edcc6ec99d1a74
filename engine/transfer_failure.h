// Whose failure a transfer step reports: the media proxy feeds an encoder through a pipe, and
// when one of them fails the other usually fails after it (an encoder whose input ends early;
// a proxy whose output closes). The first cause is the one reported, the same way however the
// two ends were seen: a proxy that failed on its own is the cause, whatever the encoder did
// after its input ended; a proxy that only found its output closed was left by the encoder.
#pragma once

#include <cstdint>

#include "system/child_process.h"

namespace n_pov {

enum class t_TransferFailure : std::uint8_t { kNone, kProxy, kTool };

// `proxy` and `tool` as their last Wait found them (Running until they end).
t_TransferFailure JudgeTransfer(n_system::WaitResult proxy, std::uint32_t proxyExit,
                                n_system::WaitResult tool);

// How long a failed encoder waits for the proxy's end before its own failure is reported: the
// proxy ends at its next write into the closed pipe.
constexpr std::uint32_t kProxyEndWaitMs = 10000;

}  // namespace n_pov
