// ChildProcess on POSIX: fork/exec without a shell, pipes for the standard streams.
//
// Why fork/exec and not posix_spawn: whether posix_spawn reports a failed exec (a missing
// tool) differs between C libraries; a close-on-exec status pipe reports it reliably, and
// the same child-side code sets the parent-death signal, idle priority and process group.
//
// Descriptors: every descriptor made here is close-on-exec, and the child additionally marks
// everything above its standard streams close-on-exec before exec, so a tool never holds
// another tool's pipe end (which would keep that pipe from reporting end of input).
//
// SIGPIPE: a tool that dies while we write its input must cost us an error, not the
// program. SIGPIPE is set to ignored for the whole program on the first launch, unless the
// program already handles it itself; MSG_NOSIGNAL exists only for sockets. The child sets
// it back to the default before exec, as ignored signals survive exec.
#include "system/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "system/command_line_split.h"
#include "system/fs.h"
#include "system/posix/short_path.h"
#include "system/text.h"

extern char** environ;

namespace n_pov::n_system {

struct ChildProcess::t_Backend {
  pid_t pid = 0;  // also the process group of the tool; 0 when none or after reaping
  int suspendCount = 0;
  int endWatch = -1;  // a pidfd, readable once the process has ended; -1 where the kernel has none
};

namespace {

constexpr int kExecFailedExitCode = 127;

void IgnoreBrokenPipeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
      signal(SIGPIPE, SIG_IGN);
    }
  });
}

void CloseDescriptor(t_PipeHandle& fd) {
  if (fd != kNoPipe) {
    close(static_cast<int>(fd));  // Linux releases the descriptor even on EINTR: no retry
    fd = kNoPipe;
  }
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// A pipe with both ends close-on-exec, resized when the system allows it (the default
// 64 KiB would throttle raw video between the proxy and an encoder).
bool MakePipe(int fds[2], std::uint32_t size) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
#ifdef F_SETPIPE_SZ
  fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size));
#else
  (void)size;
#endif
  return true;
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A descriptor that becomes readable when the process ends (Linux 5.3 and later; close-on-exec
// by nature). -1 without one: waiting then falls back to polling with the caller's timeout.
int OpenEndWatch(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd < 0 ? -1 : static_cast<int>(fd);
#else
  (void)pid;
  return -1;
#endif
}

// A shell convention, so a tool killed by a signal is a failure with a nonzero code.
std::uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 255u;
}

// The child tells the program why it could not start the tool.
[[noreturn]] void ReportAndExit(int statusWrite, int error) {
  while (write(statusWrite, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(kExecFailedExitCode);
}

// Runs in the forked child: only async-signal-safe calls from here to exec.
// `folderDescriptor`, when not -1, is `folder` opened beforehand (a path too long for chdir).
[[noreturn]] void RunChild(pid_t parent, int statusWrite, int streams[3], const char* path,
                           char* const* argv, const char* folder, int folderDescriptor) {
  auto fail = [statusWrite](int error) { ReportAndExit(statusWrite, error); };

  // The tool dies with the program. The signal is tied to the thread that forked, which is
  // the engine's one thread. If the program died before the request took effect, getppid
  // already names another process.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
  if (getppid() != parent) _exit(kExecFailedExitCode);

  // Its own process group lets suspend, resume and kill reach helpers the tool starts.
  setpgid(0, 0);
  setpriority(PRIO_PROCESS, 0, 19);

  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);

  // Move the sources above 2 first, so that dup2 never lands on a source that is still needed.
  for (int i = 0; i < 3; ++i) {
    if (streams[i] >= 0) {
      streams[i] = fcntl(streams[i], F_DUPFD_CLOEXEC, 3);
      if (streams[i] < 0) fail(errno);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (streams[i] >= 0) {
      if (dup2(streams[i], i) < 0) fail(errno);
    } else {
      close(i);
    }
  }
#ifdef SYS_close_range
  // Descriptors that other parts of the program opened without O_CLOEXEC.
  syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif

  if (folderDescriptor >= 0 ? fchdir(folderDescriptor) != 0 : folder && chdir(folder) != 0) {
    fail(errno);
  }
  execve(path, argv, environ);
  ReportAndExit(statusWrite, errno);
}

}  // namespace

ChildProcess::ChildProcess() : backend_(std::make_unique<t_Backend>()) {}

ChildProcess::~ChildProcess() { Release(); }

bool ChildProcess::HasProcess() const { return backend_->pid != 0; }

std::unique_ptr<ChildProcess> ChildProcess::Launch(const std::wstring& toolPath,
                                                   const std::wstring& arguments,
                                                   const std::wstring* currentFolder,
                                                   const LaunchOptions& options) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  IgnoreBrokenPipeSignal();

  // Everything the child uses is prepared before fork.
  const std::string path = ToUtf8(toolPath);
  std::vector<std::wstring> tokens = SplitCommandLine(arguments);
  // The engine leaves the program-name token empty; tools expect their own name there.
  if (tokens.front().empty()) tokens.front() = toolPath;
  std::vector<std::string> argumentBytes;
  argumentBytes.reserve(tokens.size());
  for (const std::wstring& token : tokens) argumentBytes.push_back(ToUtf8(token));
  std::vector<char*> argv;
  for (std::string& argument : argumentBytes) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string folder = currentFolder ? ToUtf8(*currentFolder) : std::string();
  int folderDescriptor = -1;
  if (currentFolder) {
    const t_ShortPath shortFolder(folder);
    folderDescriptor =
        openat(shortFolder.Dir(), shortFolder.Name(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }

  // The child's ends; a stream without pipe or handle reads or writes /dev/null, because
  // a closed standard stream would be taken by the next file the tool opens.
  int childEnds[3] = {-1, -1, -1};
  int ownedEnds[3] = {-1, -1, -1};  // the ones this launch made and must close
  int nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);

  int fds[2];
  if (options.inputPipeSize != 0 && MakePipe(fds, options.inputPipeSize)) {
    ownedEnds[0] = childEnds[0] = fds[0];
    child->stdinWrite = fds[1];
  } else if (options.inputHandle != kNoPipe) {
    childEnds[0] = static_cast<int>(options.inputHandle);
  }
  if (options.outputPipeSize != 0 && MakePipe(fds, options.outputPipeSize)) {
    child->stdoutRead = fds[0];
    ownedEnds[1] = childEnds[1] = fds[1];
  }
  if (options.errorPipeSize != 0 && MakePipe(fds, options.errorPipeSize)) {
    child->stderrRead = fds[0];
    ownedEnds[2] = childEnds[2] = fds[1];
  }
  for (int& end : childEnds) {
    if (end < 0) end = nullDevice;
  }

  int status[2] = {-1, -1};
  pid_t pid = -1;
  int launchError = 0;
  if (pipe2(status, O_CLOEXEC) != 0) {
    launchError = errno;
  } else {
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      RunChild(parent, status[1], childEnds, path.c_str(), argv.data(),
               currentFolder ? folder.c_str() : nullptr, folderDescriptor);
    }
    if (pid < 0) launchError = errno;
  }

  for (int& end : ownedEnds) CloseDescriptor(end);
  CloseDescriptor(nullDevice);
  CloseDescriptor(folderDescriptor);
  CloseDescriptor(status[1]);

  if (pid > 0) {
    // The status pipe closes at exec; an error number arrives when the child could not get there.
    int childError = 0;
    ssize_t got;
    while ((got = read(status[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
      launchError = got == static_cast<ssize_t>(sizeof childError) ? childError : EIO;
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      pid = -1;
    }
  }
  CloseDescriptor(status[0]);

  if (pid > 0) {
    child->backend_->pid = pid;
    child->backend_->endWatch = OpenEndWatch(pid);
    child->processId = static_cast<std::uint32_t>(pid);
  } else {
    child->lastError = static_cast<std::uint32_t>(launchError != 0 ? launchError : EIO);
    CloseDescriptor(child->stdinWrite);
    CloseDescriptor(child->stdoutRead);
    CloseDescriptor(child->stderrRead);
  }
  return child;
}

WaitResult ChildProcess::Wait(std::uint32_t timeoutMs) {
  t_Backend& b = *backend_;
  if (b.pid == 0) {
    lastError = ECHILD;
    return WaitResult::Failed;
  }
  int status = 0;
  pid_t reaped;
  if (timeoutMs == kWaitInfinite) {
    while ((reaped = waitpid(b.pid, &status, 0)) < 0 && errno == EINTR) {
    }
  } else {
    // No timed waitpid: poll with short naps, rising from 1 ms so short tools end fast.
    const std::int64_t deadline = MonotonicMilliseconds() + timeoutMs;
    std::int64_t nap = 1;
    while (true) {
      reaped = waitpid(b.pid, &status, WNOHANG);
      if (reaped != 0 && !(reaped < 0 && errno == EINTR)) break;
      const std::int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) return WaitResult::Running;
      SleepMilliseconds(static_cast<std::uint32_t>(nap < left ? nap : left));
      if (nap < 20) nap *= 2;
    }
  }
  const bool failed = reaped < 0;
  lastError = failed ? static_cast<std::uint32_t>(errno) : 0;
  if (!failed) exitCode = ExitCodeOf(status);
  CloseDescriptor(b.endWatch);
  b.pid = 0;
  b.suspendCount = 0;
  processId = 0;
  if (failed) return WaitResult::Failed;
  return exitCode == 0 ? WaitResult::Succeeded : WaitResult::Failed;
}

// Stop and continue do not nest on POSIX; the count keeps the Windows rule that every
// SuspendAll needs its own ResumeAll.
void ChildProcess::SuspendAll() {
  t_Backend& b = *backend_;
  if (b.pid == 0) return;
  if (b.suspendCount++ == 0) {
    kill(b.pid, SIGSTOP);
    kill(-b.pid, SIGSTOP);
  }
}

void ChildProcess::ResumeAll() {
  t_Backend& b = *backend_;
  if (b.pid == 0 || b.suspendCount == 0) return;
  if (--b.suspendCount == 0) {
    kill(-b.pid, SIGCONT);
    kill(b.pid, SIGCONT);
  }
}

void ChildProcess::Release() {
  if (!backend_) return;
  t_Backend& b = *backend_;
  if (b.pid != 0) {
    // The group too: helpers the tool started go with it (a stopped process dies as well).
    kill(b.pid, SIGKILL);
    kill(-b.pid, SIGKILL);
    Wait(kWaitInfinite);
  }
  CloseDescriptor(stdoutRead);
  CloseDescriptor(stdinWrite);
  CloseDescriptor(stderrRead);
}

bool ChildProcess::WriteInput(const void* data, std::size_t length) {
  if (stdinWrite == kNoPipe) return false;
  IgnoreBrokenPipeSignal();
  const char* next = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t written = write(static_cast<int>(stdinWrite), next, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE when the tool is gone
    }
    next += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ChildProcess::WaitForAny(const std::vector<ChildProcess*>& children, std::uint32_t timeoutMs) {
  std::vector<pollfd> watched;
  for (ChildProcess* child : children) {
    if (child && child->backend_->pid != 0 && child->backend_->endWatch >= 0) {
      watched.push_back(pollfd{child->backend_->endWatch, POLLIN, 0});
    }
  }
  if (watched.empty()) {
    SleepMilliseconds(timeoutMs);
    return false;
  }
  return poll(watched.data(), watched.size(), static_cast<int>(timeoutMs)) > 0;
}

std::uint32_t BytesWaiting(t_PipeHandle pipe) {
  if (pipe == kNoPipe) return 0;
  int available = 0;
  if (ioctl(static_cast<int>(pipe), FIONREAD, &available) != 0 || available < 0) return 0;
  return static_cast<std::uint32_t>(available);
}

std::string ReadWaitingBytes(t_PipeHandle pipe, std::uint32_t n) {
  std::string bytes(n, '\0');
  if (pipe == kNoPipe || n == 0) return std::string();
  ssize_t got;
  while ((got = read(static_cast<int>(pipe), bytes.data(), n)) < 0 && errno == EINTR) {
  }
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

}  // namespace n_pov::n_system
