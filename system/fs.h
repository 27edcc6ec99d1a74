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
extern const bool kPathsIgnoreCase;       // true on Windows: "a.avi" and "A.AVI" name one file

std::uint32_t LastSystemError();              // GetLastError() / errno of the last failed call here
void SetLastSystemError(std::uint32_t code);  // for callers that caught the code in an exception
// True for the code a hard link gives when its two names lie on different volumes (or
// different mounts of one file system).
bool IsCrossDeviceError(std::uint32_t code);
// True for a code a hard link gives on a file system that cannot make one there: no links
// at all (FAT, exFAT), a read-only medium, a share whose owner rules forbid it, or names on
// two different volumes. Not for a missing file or a name that is taken.
bool IsNoHardLinkError(std::uint32_t code);
// The system's own words for an error code, without a final period or line end.
std::wstring SystemErrorText(std::uint32_t code);
extern const std::uint32_t kNameTooLongError;  // ERROR_FILENAME_EXCED_RANGE / ENAMETOOLONG

// Whether this process may create files in `folder`: 0, or the system's code for why not (a
// read-only file system, no write permission). Asks without creating anything; where the
// system cannot tell (Windows folders carry no such flag), 0.
std::uint32_t FolderWriteError(const std::wstring& folder);
// The longest file name `folder`'s file system takes, in its own units (see NativeNameLength).
std::size_t MaxNameLength(const std::wstring& folder);
// A name's length in the units file systems limit: UTF-16 units on Windows, bytes on POSIX.
std::size_t NativeNameLength(const std::wstring& name);
bool CreateFolder(const std::wstring& path);
// A new name for the file `existing` names; a symbolic link there is followed, so the new
// name reaches the file itself and not a link whose relative target may not resolve.
bool CreateHardLink(const std::wstring& link, const std::wstring& existing);
// The full path of an existing file or folder with every link, junction, "..", short name
// and letter case resolved as the system sees it; empty when it cannot be resolved.
std::wstring ResolvedPath(const std::wstring& path);
bool RemoveFile(const std::wstring& path);  // a file, never a folder
// Gives the file `from` the name `to`, replacing a file of that name in one step (readers
// see the old file or the new one, never neither). Both names on one volume.
bool RenameOver(const std::wstring& from, const std::wstring& to);
// Gives the file `from` the free name `to`; fails when `to` exists, and across volumes with
// the code IsCrossDeviceError knows.
bool RenameToNew(const std::wstring& from, const std::wstring& to);
// Copies the file `from` to the free name `to` (fails when `to` exists), its bytes on the disk
// before it returns. A copy that fails half-way is removed.
bool CopyToNew(const std::wstring& from, const std::wstring& to);
// The user's own temporary folder, ending in the separator: TMPDIR (or /tmp), %TEMP%.
std::wstring UserTempFolder();
std::uint32_t CurrentProcessId();
bool RemoveEmptyFolder(const std::wstring& path);  // fails when the folder holds anything
bool IsFolder(const std::wstring& path);
// What a path names, links followed (a dangling link is missing). Never opens the file:
// opening a FIFO would wait for its writer.
enum class t_PathKind : std::uint8_t { kMissing, kRegular, kFolder, kOther };
t_PathKind KindOf(const std::wstring& path);
// How many names the file at `path` has, the path itself not followed; 0 when it is no
// regular file (a symbolic link, a folder, a device) or cannot be read.
std::uint32_t HardLinkCount(const std::wstring& path);
// The size in bytes of the file at `path`, links followed; 0 when it cannot be read.
std::uint64_t FileSize(const std::wstring& path);
// Whether the folder holding the existing file `path` finds it under any letter case: always
// on Windows; on POSIX when the name with its letters' case swapped reaches the same file
// (FAT, exFAT, a case-folding ext4 folder).
bool NameIgnoresCase(const std::wstring& path);
// True for the code OpenExclusiveForWrite leaves when another open holds the file.
bool IsInUseError(std::uint32_t code);
void SleepMilliseconds(std::uint32_t ms);
// A tool that was just killed may still hold its files for a moment (Windows keeps them open
// until its handles close): a deletion is tried this many times, this far apart (about 12 s).
constexpr int kDeleteAttempts = 60;
constexpr std::uint32_t kDeletePauseMs = 200;
std::int64_t CurrentTime();  // seconds since the Unix epoch

struct t_FolderItem {
  std::wstring name;
  bool isFolder = false;   // a folder, or a link to one
  bool isLink = false;     // a symbolic link or a junction
  bool isSpecial = false;  // neither a regular file nor a folder (a FIFO, socket, device)
};
// The entries of a folder without "." and "..", in the system's order; empty when the folder
// cannot be read.
std::vector<t_FolderItem> ListFolder(const std::wstring& folder);

// Creates or empties `path` for reading and writing in binary mode. Other programs may
// read it but not write it while it is open (Win32); the handle is not inherited by
// child processes. While one such open holds the file (in any process), another fails,
// before emptying it, with a code IsInUseError knows (Win32: sharing; POSIX: a lock). A symbolic
// link of that name is replaced by the new file, never written through. nullptr when it cannot be
// opened.
std::FILE* OpenExclusiveForWrite(const std::wstring& path);

// The program's command line split into arguments, the program's name first.
// Win32: GetCommandLineW + CommandLineToArgvW. POSIX: what main() handed to
// SetCommandLineArguments (empty until then).
std::vector<std::wstring> CommandLineArguments();
void SetCommandLineArguments(int argc, char** argv);

}  // namespace n_pov::n_system
