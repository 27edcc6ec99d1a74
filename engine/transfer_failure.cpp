#include "engine/transfer_failure.h"

#include "bundle/wire/proxy_exit_codes.h"

namespace n_pov {

t_TransferFailure JudgeTransfer(n_system::WaitResult proxy, std::uint32_t proxyExit,
                                n_system::WaitResult tool) {
  const bool proxyFailed = proxy == n_system::WaitResult::Failed;
  const bool outputClosed = proxyExit == static_cast<std::uint32_t>(n_proxy::kExitOutputClosed);
  if (proxyFailed && !outputClosed) return t_TransferFailure::kProxy;
  if (tool == n_system::WaitResult::Failed) return t_TransferFailure::kTool;
  // The encoder ended well without reading everything the proxy had for it.
  if (proxyFailed && tool == n_system::WaitResult::Succeeded) return t_TransferFailure::kProxy;
  return t_TransferFailure::kNone;
}

}  // namespace n_pov
