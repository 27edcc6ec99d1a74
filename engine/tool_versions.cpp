#include "engine/tool_versions.h"

#include <array>
#include <chrono>
#include <memory>

#include "system/child_process.h"
#include "engine/temp_folder.h"
#include "system/fs.h"
#include "system/interrupt.h"

namespace n_pov {

namespace {

// A version answer is a few lines; a tool that keeps writing is not read without end.
constexpr std::size_t kAnswerLimit = 0x10000;
constexpr std::size_t kEncoderRows = 4;  // x264-8, x264-10, x265-8, x265-10

void Drain(n_system::t_PipeHandle pipe, std::string& into) {
  while (const std::uint32_t waiting = n_system::BytesWaiting(pipe)) {
    const std::string bytes = n_system::ReadWaitingBytes(pipe, waiting);
    if (bytes.empty()) return;
    if (into.size() < kAnswerLimit) into += bytes.substr(0, kAnswerLimit - into.size());
  }
}

using t_RunningEncoders = std::array<std::unique_ptr<n_system::ChildProcess>, kEncoderRows>;

void NoteToolPaths(const ToolSet& tools, const std::wstring& folder, t_ToolVersionReport& report) {
  report.tools.resize(kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    t_ToolAnswer& answer = report.tools[i];
    answer.path = tools[i];
    answer.besideProgram = tools[i].compare(0, folder.size(), folder) != 0;
  }
}

void LaunchEncoders(t_ToolVersionReport& report, t_RunningEncoders& running) {
  n_system::LaunchOptions options;
  options.outputPipeSize = n_system::kPipeSize;
  options.errorPipeSize = n_system::kPipeSize;
  for (std::size_t i = 0; i < kEncoderRows; ++i) {
    t_ToolAnswer& answer = report.tools[i];
    // The leading blank leaves the program-name token empty, as the engine's command lines do.
    running[i] = n_system::ChildProcess::Launch(answer.path, L" --version", nullptr, options);
    if (!running[i]->HasProcess()) {
      answer.startError = running[i]->lastError;
      running[i].reset();
    }
  }
}

// Takes what the child has written; true while it runs, else its end is noted and it is let go.
bool StillAnswering(std::unique_ptr<n_system::ChildProcess>& child, t_ToolAnswer& answer) {
  const n_system::WaitResult result = child->Wait(0);
  Drain(child->stdoutRead, answer.output);
  Drain(child->stderrRead, answer.errors);
  if (result == n_system::WaitResult::Running) return true;
  answer.ended = true;
  answer.exitCode = child->exitCode;
  child.reset();
  return false;
}

void CollectAnswers(std::uint32_t deadlineMs, t_ToolVersionReport& report,
                    t_RunningEncoders& running) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    bool anyRunning = false;
    for (std::size_t i = 0; i < kEncoderRows; ++i) {
      if (running[i] && StillAnswering(running[i], report.tools[i])) anyRunning = true;
    }
    if (!anyRunning) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!n_system::SleepUnlessInterrupted(10)) {
      report.interrupted = true;
      break;
    }
  }
}

}  // namespace

t_ToolVersionReport AskToolVersions(std::uint32_t deadlineMs) {
  t_ToolVersionReport report;
  // Where a task falls back to when the source's drive has no room: always at hand, and
  // claimed the same way, so a task running meanwhile is never disturbed.
  t_TempFolderClaim claim;
  if (!claim.Claim(n_system::UserTempFolder() + TempFolderFor(L""))) {
    report.error = claim.Error();
    report.interrupted = n_system::InterruptRequested();
    return report;
  }
  ToolSet tools;
  if (!UnpackTools(tools, claim.Folder())) {
    report.error = n_system::LastSystemError();
    return report;
  }
  report.unpacked = true;
  NoteToolPaths(tools, claim.Folder(), report);
  t_RunningEncoders running;
  LaunchEncoders(report, running);
  CollectAnswers(deadlineMs, report, running);
  for (auto& child : running) child.reset();  // stops what has not answered
  return report;
}

}  // namespace n_pov
