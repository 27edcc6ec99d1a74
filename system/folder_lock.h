// A folder the program holds for a while to put its tools in: where such folders go, whether a
// folder found there is safe to use, the lock that says a live process holds it, and the
// removal of folder trees. The engine decides which folder to claim (engine/temp_folder.h);
// system/win32 and system/posix do the system's part.
//
// A folder is safe when it is a real folder, owned by the user the program runs as, that
// nobody else may change: anyone else could swap a tool inside between its unpacking and its
// launch, and emptying a link would empty its target. The program makes its folders that way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace n_pov::n_system {

// The folder that holds the per-drive temporary folders for a source, ending in the path
// separator: Win32 the root of the source's drive; POSIX the top of the source's file system
// when the user may create folders there, else the source's folder. Empty for a source
// without a folder (the temporary folder is then relative).
std::wstring TempFolderPlace(const std::wstring& sourcePath);

// 0 when the folder is gone (or never was); else the last failure code, after the retries
// that fs.h's kDeleteAttempts and kDeletePauseMs give. Never follows a link inside.
std::uint32_t DeleteFolder(const std::wstring& folder);

// What makes a folder safe to hold the tools; the platform gathers the facts.
struct t_TempFolderFacts {
  bool isFolder = false;
  bool isLink = false;          // a symbolic link, a junction or another reparse point
  bool ownedByUser = false;     // owned by the user the program runs as
  bool othersMayWrite = false;  // someone else may add, replace or delete entries
};
enum class t_TempFolderVerdict : std::uint8_t {
  kUsable,
  kLink,
  kNotFolder,
  kOtherOwner,
  kOthersMayWrite,
  kUnreadable,  // passes the checks but cannot be opened
  kLeftovers,   // claimed, but what a dead owner left cannot be deleted
};
t_TempFolderVerdict JudgeTempFolder(const t_TempFolderFacts& facts);

// One entry of a Windows access list, as far as the temporary folder cares.
struct t_AccessEntry {
  enum class t_Who : std::uint8_t {
    kUser,            // the program's user, the token's default owner, or CREATOR OWNER
    kSystem,          // LocalSystem
    kAdministrators,  // the local Administrators group
    kOther,
  };
  t_Who who = t_Who::kOther;
  bool allows = true;  // an access-allowed entry; deny entries only take rights away
  std::uint32_t mask = 0;
};
// The rights that let their holder change a folder's entries or its access (the Win32 values:
// write data, append data, write EA, delete child, write attributes, delete, write DAC,
// write owner, generic all, generic write).
constexpr std::uint32_t kFolderWriteRights = 0x2u | 0x4u | 0x10u | 0x40u | 0x100u | 0x10000u |
                                             0x40000u | 0x80000u | 0x10000000u | 0x40000000u;
// Whether an access list lets anyone but the user change the folder or what it holds;
// `list` is nullptr for a folder without one (which grants everyone everything). SYSTEM and
// the Administrators may: they can take any file's ownership anyway, so refusing them would
// guard nothing, and most drives grant them. Entries that only pass on to new entries count
// too: the tools unpacked inside would inherit them.
bool AccessListLetsOthersWrite(const std::vector<t_AccessEntry>* list);

extern const wchar_t* const kTempFolderLockName;  // the lock file inside a claimed folder

// --- Holding a folder.

using t_FolderHandle = std::intptr_t;  // a descriptor on POSIX, a HANDLE on Win32
constexpr t_FolderHandle kNoFolderHandle = -1;

enum class t_OpenResult : std::uint8_t { kOpened, kGone, kPassedOver, kFailed };
// Makes `folder` (ending in a separator) for the user alone when nothing has its name, then
// opens it when JudgeTempFolder accepts it, without following a link. `made` says whether
// this call made it. kPassedOver: something else has the name (`verdict` says what, `error`
// the code), and it was not entered; kGone: it vanished meanwhile; kFailed: nothing of that
// name is there and none could be made (`error`).
t_OpenResult OpenFolder(const std::wstring& folder, t_FolderHandle* handle, bool* made,
                        t_TempFolderVerdict* verdict, std::uint32_t* error);
void CloseFolder(t_FolderHandle handle);

enum class t_LockResult : std::uint8_t { kLocked, kHeldElsewhere, kFailed };
// Opens or makes the lock file in the open folder and takes it without waiting. The system
// drops the lock when the process ends, however it ends.
t_LockResult LockFolder(t_FolderHandle handle, const std::wstring& folder, t_FolderHandle* lock,
                        std::uint32_t* error);
// Removes everything in the locked folder except its lock file and the entries named in
// `keep` (names in the folder itself), never following a link, retrying while a tool that was
// just killed still holds its files; an interrupt request ends the retries. 0, or the last
// failure code.
std::uint32_t EmptyLockedFolder(t_FolderHandle handle, const std::wstring& folder,
                                const std::vector<std::wstring>& keep = {});
// Removes the lock file and then the folder, if it is empty by then, drops the lock and
// closes the folder.
void UnlockAndRemove(t_FolderHandle handle, const std::wstring& folder, t_FolderHandle lock);

}  // namespace n_pov::n_system
