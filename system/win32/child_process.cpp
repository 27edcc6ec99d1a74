// ChildProcess on Win32: CreateProcessW hidden at idle priority, with anonymous pipes whose
// child ends are inheritable only from their creation until the launch closes them.
//
// Every tool goes into a job object that kills its processes when its last handle closes
// (kill_on_close_job.cpp): the program holds that handle, so when the program ends in any
// way, the system kills the tools. The tool is created suspended and only resumed once it is
// in the job, so not even its first instructions run outside it.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "system/child_process.h"
#include "system/fs.h"
#include "system/launch_retry.h"
#include "system/win32/kill_on_close_job.h"

namespace n_pov::n_system {

struct ChildProcess::t_Backend {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
};

namespace {

HANDLE AsHandle(t_PipeHandle pipe) {
  return pipe == kNoPipe ? nullptr : reinterpret_cast<HANDLE>(pipe);
}
t_PipeHandle AsPipe(HANDLE handle) {
  return handle ? reinterpret_cast<t_PipeHandle>(handle) : kNoPipe;
}

void CloseAndClear(HANDLE& handle) {
  if (handle) {
    CloseHandle(handle);
    handle = nullptr;
  }
}

void CloseAndClear(t_PipeHandle& pipe) {
  if (pipe != kNoPipe) {
    CloseHandle(AsHandle(pipe));
    pipe = kNoPipe;
  }
}

enum class t_ProgramEnd { kRead, kWrite };

// Both ends inheritable at first; the program's end loses that at once.
bool MakePipe(HANDLE* readEnd, HANDLE* writeEnd, std::uint32_t size, t_ProgramEnd programEnd) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(readEnd, writeEnd, &inheritable, size)) {
    *readEnd = *writeEnd = nullptr;
    return false;
  }
  SetHandleInformation(programEnd == t_ProgramEnd::kRead ? *readEnd : *writeEnd,
                       HANDLE_FLAG_INHERIT, 0);
  return true;
}

void ForEachThreadOf(DWORD processId, DWORD(WINAPI* action)(HANDLE)) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;  // 28 bytes
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      action(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
}

DWORD WINAPI Suspend(HANDLE thread) { return SuspendThread(thread); }
DWORD WINAPI Resume(HANDLE thread) { return ResumeThread(thread); }

// CreateProcessW, suspended at idle priority, tried again while the failure is the system's
// own (launch_retry.h). On failure `error` holds the last attempt's error.
bool StartSuspended(const std::wstring& toolPath, const std::wstring& arguments,
                    const std::wstring* currentFolder, STARTUPINFOW& startup,
                    PROCESS_INFORMATION* created, DWORD* error) {
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write into the command line, so each call gets a fresh copy with its
    // terminator.
    std::vector<wchar_t> commandLine(arguments.begin(), arguments.end());
    commandLine.push_back(L'\0');
    if (CreateProcessW(toolPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       IDLE_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr,
                       currentFolder ? currentFolder->c_str() : nullptr, &startup, created)) {
      return true;
    }
    *error = GetLastError();
    if (!StartAgainAfter(*error, attempt)) return false;
    SleepMilliseconds(kLaunchRetryPauseMs);
  }
}

}  // namespace

ChildProcess::ChildProcess() : backend_(std::make_unique<t_Backend>()) {}

ChildProcess::~ChildProcess() { Release(); }

bool ChildProcess::HasProcess() const { return backend_->process != nullptr; }

std::unique_ptr<ChildProcess> ChildProcess::Launch(const std::wstring& toolPath,
                                                   const std::wstring& arguments,
                                                   const std::wstring* currentFolder,
                                                   const LaunchOptions& options) {
  std::unique_ptr<ChildProcess> child(new ChildProcess());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;  // 0x101
  startup.wShowWindow = SW_HIDE;

  // The given handle (another tool's output) is inherited through an inheritable duplicate,
  // so the handle itself never stays inheritable for later launches.
  HANDLE inputDuplicate = nullptr;
  if (options.inputHandle != kNoPipe) {
    HANDLE given = AsHandle(options.inputHandle);
    SetHandleInformation(given, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &inputDuplicate, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
      startup.hStdInput = inputDuplicate;
    } else {
      inputDuplicate = nullptr;
    }
    SetHandleInformation(given, HANDLE_FLAG_INHERIT, 0);
  }

  HANDLE childInput = nullptr, childOutput = nullptr, childError = nullptr;
  HANDLE programEnd = nullptr;
  if (options.inputPipeSize != 0 &&
      MakePipe(&childInput, &programEnd, options.inputPipeSize, t_ProgramEnd::kWrite)) {
    child->stdinWrite = AsPipe(programEnd);
    startup.hStdInput = childInput;
  }
  if (options.outputPipeSize != 0 &&
      MakePipe(&programEnd, &childOutput, options.outputPipeSize, t_ProgramEnd::kRead)) {
    child->stdoutRead = AsPipe(programEnd);
    startup.hStdOutput = childOutput;
  }
  if (options.errorPipeSize != 0 &&
      MakePipe(&programEnd, &childError, options.errorPipeSize, t_ProgramEnd::kRead)) {
    child->stderrRead = AsPipe(programEnd);
    startup.hStdError = childError;
  }

  PROCESS_INFORMATION created{};
  t_Backend& b = *child->backend_;
  DWORD error = 0;
  const bool started =
      StartSuspended(toolPath, arguments, currentFolder, startup, &created, &error);
  if (started) {
    // Outside a job only when the system refuses (a job of our own parent that forbids it).
    if (HANDLE job = KillOnCloseJob()) AssignProcessToJobObject(job, created.hProcess);
    ResumeThread(created.hThread);
    b.process = created.hProcess;
    b.thread = created.hThread;
    b.threadId = created.dwThreadId;
    child->processId = created.dwProcessId;
  } else {
    child->lastError = error;
    // No tool, so the program's ends have nobody to talk to: nothing stays open.
    CloseAndClear(child->stdinWrite);
    CloseAndClear(child->stdoutRead);
    CloseAndClear(child->stderrRead);
  }

  CloseAndClear(childInput);
  CloseAndClear(childOutput);
  CloseAndClear(childError);
  CloseAndClear(inputDuplicate);
  return child;
}

WaitResult ChildProcess::Wait(std::uint32_t timeoutMs) {
  t_Backend& b = *backend_;
  if (!b.process) {
    lastError = ERROR_INVALID_HANDLE;
    return WaitResult::Failed;
  }
  const DWORD waited = WaitForSingleObject(b.process, timeoutMs);
  if (waited == WAIT_TIMEOUT) return WaitResult::Running;
  const bool failed = waited == WAIT_FAILED;
  lastError = failed ? GetLastError() : 0;
  DWORD code = 0;
  if (GetExitCodeProcess(b.process, &code)) exitCode = code;
  CloseAndClear(b.process);
  CloseAndClear(b.thread);
  b.threadId = 0;
  processId = 0;
  if (failed) return WaitResult::Failed;
  return exitCode == 0 ? WaitResult::Succeeded : WaitResult::Failed;
}

void ChildProcess::SuspendAll() {
  if (backend_->process) ForEachThreadOf(processId, Suspend);
}

void ChildProcess::ResumeAll() {
  if (backend_->process) ForEachThreadOf(processId, Resume);
}

void ChildProcess::Release() {
  if (!backend_) return;
  if (backend_->process) {
    TerminateProcess(backend_->process, 0);
    Wait(kWaitInfinite);
  }
  CloseAndClear(stdoutRead);
  CloseAndClear(stdinWrite);
  CloseAndClear(stderrRead);
}

bool ChildProcess::WriteInput(const void* data, std::size_t length) {
  if (stdinWrite == kNoPipe) return false;
  const char* next = static_cast<const char*>(data);
  while (length > 0) {
    const DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(AsHandle(stdinWrite), next, chunk, &written, nullptr))
      return false;  // ERROR_NO_DATA: reader gone
    next += written;
    length -= written;
  }
  return true;
}

bool ChildProcess::WaitForAny(const std::vector<ChildProcess*>& children, std::uint32_t timeoutMs) {
  std::vector<HANDLE> watched;
  for (ChildProcess* child : children) {
    if (child && child->backend_->process) watched.push_back(child->backend_->process);
  }
  // More than the system waits on at once is not a case the queue makes (two per task).
  if (watched.size() > MAXIMUM_WAIT_OBJECTS) watched.resize(MAXIMUM_WAIT_OBJECTS);
  if (watched.empty()) {
    SleepMilliseconds(timeoutMs);
    return false;
  }
  const DWORD count = static_cast<DWORD>(watched.size());
  return WaitForMultipleObjects(count, watched.data(), FALSE, timeoutMs) < WAIT_OBJECT_0 + count;
}

std::uint32_t BytesWaiting(t_PipeHandle pipe) {
  DWORD available = 0;
  if (pipe == kNoPipe || !PeekNamedPipe(AsHandle(pipe), nullptr, 0, nullptr, &available, nullptr)) {
    return 0;
  }
  return available;
}

std::string ReadWaitingBytes(t_PipeHandle pipe, std::uint32_t n) {
  if (pipe == kNoPipe || n == 0) return std::string();
  std::string bytes(n, '\0');
  DWORD got = 0;
  if (!ReadFile(AsHandle(pipe), bytes.data(), n, &got, nullptr)) got = 0;
  bytes.resize(got);
  return bytes;
}

}  // namespace n_pov::n_system
