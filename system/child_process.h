// A launched tool with its pipes, polled without blocking.
// One interface; system/win32 and system/posix implement it.
//
// Win32: CreateProcessW hidden at IDLE_PRIORITY_CLASS, inheritable anonymous pipes,
// toolhelp thread snapshots for suspend/resume, a kill-on-close job object; waiting for
// a tool's end is a wait on its process handle.
// POSIX: the argument string is split by the Windows command-line rules and the tool
// started without a shell at nice 19; SIGSTOP/SIGCONT for suspend/resume; the child
// dies with the program (parent-death signal); a pidfd per tool tells when it has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace n_pov::n_system {

using t_PipeHandle = std::intptr_t;  // HANDLE on Win32, descriptor on POSIX
constexpr t_PipeHandle kNoPipe = -1;

enum class WaitResult : std::uint8_t { Failed = 0, Succeeded = 1, Running = 2 };

struct LaunchOptions {
  t_PipeHandle inputHandle = kNoPipe;  // readable end that becomes the child's stdin
  std::uint32_t inputPipeSize = 0;     // 0 = no pipe for that stream
  std::uint32_t outputPipeSize = 0;
  std::uint32_t errorPipeSize = 0;
};

constexpr std::uint32_t kPipeSize = 0x40000;
constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

class ChildProcess {
 public:
  // Always returns a record; HasProcess() false means the launch failed (see lastError).
  // `currentFolder` null: the program's own current folder.
  static std::unique_ptr<ChildProcess> Launch(const std::wstring& toolPath,
                                              const std::wstring& arguments,
                                              const std::wstring* currentFolder,
                                              const LaunchOptions& options);
  ~ChildProcess();  // Release()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool HasProcess() const;
  WaitResult Wait(std::uint32_t timeoutMs);  // reaps on any result but Running
  void SuspendAll();
  void ResumeAll();
  void Release();  // kill if still running, reap, close every pipe; idempotent

  // Writes all bytes to stdinWrite; false when there is no pipe or the reader is gone
  // (never raises SIGPIPE).
  bool WriteInput(const void* data, std::size_t length);

  // Blocks until the process of one of `children` has ended, or `timeoutMs` have passed.
  // The ended process is left for Wait to reap. A null record, or one without a process, is
  // not watched; with nothing to watch the call waits out the time. True when one has ended
  // (false also when a signal cut the wait short: the caller polls again either way).
  static bool WaitForAny(const std::vector<ChildProcess*>& children, std::uint32_t timeoutMs);

  t_PipeHandle stdinWrite = kNoPipe;
  t_PipeHandle stdoutRead = kNoPipe;
  t_PipeHandle stderrRead = kNoPipe;
  std::uint32_t lastError = 0;
  std::uint32_t exitCode = 0;
  std::uint32_t processId = 0;

  struct t_Backend;

 private:
  ChildProcess();
  std::unique_ptr<t_Backend> backend_;
};

// Bytes readable from the pipe now without blocking; 0 when none or on failure.
std::uint32_t BytesWaiting(t_PipeHandle pipe);
// Reads n bytes (which BytesWaiting reported) as they are.
std::string ReadWaitingBytes(t_PipeHandle pipe, std::uint32_t n);

}  // namespace n_pov::n_system
