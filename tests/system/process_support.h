// What the process tests need from the system beyond system/child_process.h.
#pragma once

#include <cstdint>
#include <string>

#include "system/child_process.h"

namespace n_pov::n_test {

// kivo-test-child beside the test program.
std::wstring TestChildPath();

// Descriptors (POSIX) or handles (Win32) the test program holds now.
std::uint32_t OpenHandleCount();

// The program's end of a pipe, closed so the tool on the other end sees end of input.
void ClosePipe(n_system::t_PipeHandle& pipe);

// True when no process with this id runs (or it has ended) within `timeoutMs`.
bool ProcessEnds(std::uint32_t processId, std::uint32_t timeoutMs);

// Sleep on the test's own thread.
void Pause(std::uint32_t ms);

bool MakeFolder(const std::wstring& path);
bool MakeReadOnly(const std::wstring& path);  // a file or a folder
bool Exists(const std::wstring& path);        // without following a final link

// Reads `pipe` while `child` runs, until it has ended and the pipe is empty, or the time is up.
std::string CollectOutput(n_system::ChildProcess& child, n_system::t_PipeHandle pipe,
                          std::uint32_t timeoutMs);

}  // namespace n_pov::n_test
