// The per-drive temporary folder a task unpacks its tools into, and who owns it.
//
// Every program on a drive, and every machine encoding from one network share, names the
// same folder "TEMP Kivo Encoder" in the root of the source's drive. A process therefore
// claims the folder before it touches it: it holds a lock file inside that the system drops
// when the process ends, however it ends. A process that finds the folder held by a live
// process takes the first free sibling "TEMP Kivo Encoder 2", "… 3", … instead, and never
// touches a held folder. A folder whose owner died is claimed again and emptied first.
//
// Anyone who may write to the drive's root may also put something of that name there first:
// a link to a folder of theirs (which emptying would empty), or a folder they can write to
// (where they could swap a tool between unpacking and launch). So a candidate is used only
// when it is a real folder, owned by the user the program runs as, that nobody else may
// change; the program makes its folders that way. Anything else is passed over for a
// sibling, never entered, and so is a leftover that cannot be emptied.
//
// The rules are portable (temp_folder_claim.cpp, temp_folder_rules.cpp); the lock and the
// deletions are the platform's (engine/win32, engine/posix).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace n_pov {

// The folder "TEMP Kivo Encoder" for a source, ending in the path separator.
std::wstring TempFolderFor(const std::wstring& sourcePath);
// 0 when the folder is gone (or never was); else the last failure code, after retries.
std::uint32_t DeleteFolder(const std::wstring& folder);

// --- Rules (plain functions).

// "TEMP Kivo Encoder" or one of its siblings "TEMP Kivo Encoder N" (N from 2 to 99).
bool IsTempFolderName(const std::wstring& name, bool ignoreCase);
// `base` (ending in a separator) for n = 1, else the sibling "base n" with the separator.
std::wstring TempFolderSibling(const std::wstring& base, unsigned n);
// True when a folder on the way to `path` (a full path, links resolved) is one of the
// program's temporary folders: a source there would be deleted with the folder.
bool LiesInTempFolder(const std::wstring& path, wchar_t separator, bool ignoreCase);

// Two file names compared as the file system compares them (letter case folded where it
// ignores case; only ASCII letters are folded, which is all the program's own names hold).
bool SameFileName(const std::wstring& a, const std::wstring& b, bool ignoreCase);

// What makes a folder safe to hold the tools; the platform gathers the facts.
struct TempFolderFacts {
  bool isFolder = false;
  bool isLink = false;          // a symbolic link, a junction or another reparse point
  bool ownedByUser = false;     // owned by the user the program runs as
  bool othersMayWrite = false;  // someone else may add, replace or delete entries
};
enum class TempFolderVerdict : std::uint8_t {
  kUsable,
  kLink,
  kNotFolder,
  kOtherOwner,
  kOthersMayWrite,
  kUnreadable,  // passes the checks but cannot be opened
  kLeftovers,   // claimed, but what a dead owner left cannot be deleted
};
TempFolderVerdict JudgeTempFolder(const TempFolderFacts& facts);
// Why a folder was passed over, for the task's log.
const wchar_t* TempFolderVerdictText(TempFolderVerdict verdict);

// One entry of a Windows access list, as far as the temporary folder cares.
struct AccessEntry {
  enum class Who : std::uint8_t {
    kUser,            // the program's user, the token's default owner, or CREATOR OWNER
    kSystem,          // LocalSystem
    kAdministrators,  // the local Administrators group
    kOther,
  };
  Who who = Who::kOther;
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
bool AccessListLetsOthersWrite(const std::vector<AccessEntry>* list);

constexpr unsigned kTempFolderSiblings = 99;
extern const wchar_t* const kTempFolderLockName;  // the lock file inside a claimed folder

// --- The claim.

class TempFolderClaim {
 public:
  enum class Failure : std::uint8_t { kNone, kEmpty, kCreate };
  // A candidate that was not used, and why.
  struct PassedOver {
    std::wstring folder;
    TempFolderVerdict verdict = TempFolderVerdict::kUsable;
    std::uint32_t error = 0;  // the system's code for it
  };

  TempFolderClaim() = default;
  ~TempFolderClaim() { Release(); }
  TempFolderClaim(const TempFolderClaim&) = delete;
  TempFolderClaim& operator=(const TempFolderClaim&) = delete;
  // Moving hands the claim over; a claim assigned over is released first.
  TempFolderClaim(TempFolderClaim&& other) noexcept { *this = std::move(other); }
  TempFolderClaim& operator=(TempFolderClaim&& other) noexcept;

  // Claims `base` (as TempFolderFor gives it) or, while live processes hold it or it fails
  // the checks above, the first sibling that is free and safe, and removes whatever a dead
  // owner left in it. On failure nothing is held: FailedStep says whether a leftover could
  // not be removed (kEmpty) or no folder could be made or locked (kCreate), Error gives the
  // system's code. An interrupt request ends the waits and the claim at once.
  bool Claim(const std::wstring& base);
  // Empties and removes the folder, then lets it go. Nothing when none is held.
  void Release();
  // Removes everything in the held folder but its lock file and the entries named in `keep`.
  // 0, or the system's code of what would not go.
  std::uint32_t Empty(const std::vector<std::wstring>& keep);

  bool Held() const { return lock_ != kNoLock; }
  const std::wstring& Folder() const { return folder_; }  // empty when none is held
  Failure FailedStep() const { return failure_; }
  std::uint32_t Error() const { return error_; }
  // The candidates the last Claim passed over, in order.
  const std::vector<PassedOver>& PassedOverFolders() const { return passedOver_; }

  using LockHandle = std::intptr_t;  // a descriptor on POSIX, a HANDLE on Win32
  static constexpr LockHandle kNoLock = -1;

 private:
  void Drop();  // lets the folder go without emptying it first

  void PassOver(const std::wstring& folder, TempFolderVerdict verdict, std::uint32_t error);

  std::wstring folder_;
  LockHandle folderHandle_ = kNoLock;  // the checked folder itself, kept open while held
  LockHandle lock_ = kNoLock;
  std::vector<PassedOver> passedOver_;
  Failure failure_ = Failure::kNone;
  std::uint32_t error_ = 0;
};

// --- The platform's half of the claim (engine/win32, engine/posix).
namespace n_temp_backend {

using FolderHandle = TempFolderClaim::LockHandle;

enum class OpenResult : std::uint8_t { kOpened, kGone, kPassedOver, kFailed };
// Makes `folder` (ending in a separator) for the user alone when nothing has its name, then
// opens it when JudgeTempFolder accepts it, without following a link. `made` says whether
// this call made it. kPassedOver: something else has the name (`verdict` says what, `error`
// the code), and it was not entered; kGone: it vanished meanwhile; kFailed: nothing of that
// name is there and none could be made (`error`).
OpenResult OpenFolder(const std::wstring& folder, FolderHandle* handle, bool* made,
                      TempFolderVerdict* verdict, std::uint32_t* error);
void CloseFolder(FolderHandle handle);

enum class LockResult : std::uint8_t { kLocked, kHeldElsewhere, kFailed };
// Opens or makes the lock file in the open folder and takes it without waiting.
LockResult LockFolder(FolderHandle handle, const std::wstring& folder,
                      TempFolderClaim::LockHandle* lock, std::uint32_t* error);
// Removes everything in the locked folder except its lock file and the entries named in
// `keep` (names in the folder itself), never following a link, retrying while a tool that was
// just killed still holds its files; an interrupt request ends the retries. 0, or the last
// failure code.
std::uint32_t EmptyLockedFolder(FolderHandle handle, const std::wstring& folder,
                                const std::vector<std::wstring>& keep = {});
// Removes the lock file and then the folder, if it is empty by then, drops the lock and
// closes the folder.
void UnlockAndRemove(FolderHandle handle, const std::wstring& folder,
                     TempFolderClaim::LockHandle lock);

}  // namespace n_temp_backend

}  // namespace n_pov
