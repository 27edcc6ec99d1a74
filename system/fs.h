// File-system and process-wide facts the engine needs, behind one interface.
// Win32: the W functions; POSIX: paths converted to UTF-8 at this edge.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// <windows.h> maps CreateHardLink to CreateHardLinkW; Win32 files include it before this
// header so the name below stays ours.
#ifdef CreateHardLink
#undef CreateHardLink
#endif

namespace n_pov::n_system {

extern const wchar_t kPathSeparator;      // L'\\' on Windows, L'/' on POSIX
extern const wchar_t* const kNullDevice;  // L"NUL" on Windows, L"/dev/null" on POSIX

std::uint32_t LastSystemError();  // GetLastError() / errno of the last failed call here
bool CreateFolder(const std::wstring& path);
bool CreateHardLink(const std::wstring& link, const std::wstring& existing);
bool RemoveFile(const std::wstring& path);  // a file, never a folder
bool IsFolder(const std::wstring& path);
void SleepMilliseconds(std::uint32_t ms);
std::int64_t CurrentTime();  // seconds since the Unix epoch

// Creates or empties `path` for reading and writing in binary mode. Other programs may
// read it but not write it while it is open (Win32); the handle is not inherited by
// child processes. nullptr when it cannot be opened.
std::FILE* OpenExclusiveForWrite(const std::wstring& path);

// The program's command line split into arguments, the program's name first.
// Win32: GetCommandLineW + CommandLineToArgvW. POSIX: what main() handed to
// SetCommandLineArguments (empty until then).
std::vector<std::wstring> CommandLineArguments();
void SetCommandLineArguments(int argc, char** argv);

}  // namespace n_pov::n_system
