// Whose failure a transfer reports, however the proxy's and the encoder's ends were seen.
#include <gtest/gtest.h>

#include "engine/transfer_failure.h"

namespace n_pov {
namespace {

// The table pins the verdicts. Nothing is blamed while neither end has failed. A proxy failure
// with any exit code but kOutputClosed blames the proxy whatever the encoder did. An encoder
// failure blames the encoder unless the proxy failed with such a code. A proxy that ended with
// kOutputClosed is blamed once the encoder is seen succeeding. While the encoder still runs,
// nothing is blamed yet.
TEST(TransferFailure, TheFirstCauseIsReportedWhateverOrderTheEndsWereSeenIn) {
  constexpr n_system::WaitResult kRunning = n_system::WaitResult::Running,
                                 kOk = n_system::WaitResult::Succeeded,
                                 kFailed = n_system::WaitResult::Failed;
  constexpr std::uint32_t kKilled = 137, kOutputClosed = 4;
  const struct {
    const char* name;
    n_system::WaitResult proxy;
    std::uint32_t proxyExit;
    n_system::WaitResult tool;
    t_TransferFailure blamed;
  } cases[] = {
      {"both running", kRunning, 0, kRunning, t_TransferFailure::kNone},
      {"both done", kOk, 0, kOk, t_TransferFailure::kNone},
      {"proxy done, encoder still encoding", kOk, 0, kRunning, t_TransferFailure::kNone},
      {"proxy killed, encoder still running", kFailed, kKilled, kRunning,
       t_TransferFailure::kProxy},
      {"proxy killed, encoder failed on the cut input", kFailed, kKilled, kFailed,
       t_TransferFailure::kProxy},
      {"proxy bad stream, encoder done", kFailed, 3, kOk, t_TransferFailure::kProxy},
      {"encoder failed, proxy not ended", kRunning, 0, kFailed, t_TransferFailure::kTool},
      {"encoder failed, proxy found its output closed", kFailed, kOutputClosed, kFailed,
       t_TransferFailure::kTool},
      {"proxy output closed, encoder not seen ending yet", kFailed, kOutputClosed, kRunning,
       t_TransferFailure::kNone},
      {"proxy output closed, encoder done", kFailed, kOutputClosed, kOk, t_TransferFailure::kProxy},
      {"proxy done, encoder failed", kOk, 0, kFailed, t_TransferFailure::kTool},
  };
  // SCOPED_TRACE attaches the case name to any expectation below that fails, so a failing row can
  // be found in the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeTransfer(c.proxy, c.proxyExit, c.tool), c.blamed);
  }
}

}  // namespace
}  // namespace n_pov
