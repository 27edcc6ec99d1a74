// The per-drive temporary folder a task unpacks its tools into, and who owns it.
//
// Every program on a drive, and every machine encoding from one network share, names the
// same folder "TEMP Kivo Encoder" in the root of the source's drive. A process therefore
// claims the folder before it touches it: it holds a lock file inside that the system drops
// when the process ends, however it ends. A process that finds the folder held by a live
// process takes the first free sibling "TEMP Kivo Encoder 2", "… 3", … instead, and never
// touches a held folder. A folder whose owner died is claimed again and emptied first.
//
// The rules are portable (temp_folder_claim.cpp, temp_folder_rules.cpp); the lock and the
// deletions are the platform's (engine/win32, engine/posix).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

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

constexpr unsigned kTempFolderSiblings = 99;
extern const wchar_t* const kTempFolderLockName;  // the lock file inside a claimed folder

// --- The claim.

class TempFolderClaim {
 public:
  enum class Failure : std::uint8_t { kNone, kEmpty, kCreate };

  TempFolderClaim() = default;
  ~TempFolderClaim() { Release(); }
  TempFolderClaim(const TempFolderClaim&) = delete;
  TempFolderClaim& operator=(const TempFolderClaim&) = delete;
  // Moving hands the claim over; a claim assigned over is released first.
  TempFolderClaim(TempFolderClaim&& other) noexcept { *this = std::move(other); }
  TempFolderClaim& operator=(TempFolderClaim&& other) noexcept;

  // Claims `base` (as TempFolderFor gives it) or, while live processes hold it, the first
  // sibling none holds, and removes whatever a dead owner left in it. On failure nothing is
  // held: FailedStep says whether a leftover could not be removed (kEmpty) or no folder could
  // be made or locked (kCreate), Error gives the system's code.
  bool Claim(const std::wstring& base);
  // Empties and removes the folder, then lets it go. Nothing when none is held.
  void Release();

  bool Held() const { return lock_ != kNoLock; }
  const std::wstring& Folder() const { return folder_; }  // empty when none is held
  Failure FailedStep() const { return failure_; }
  std::uint32_t Error() const { return error_; }

  using LockHandle = std::intptr_t;  // a descriptor on POSIX, a HANDLE on Win32
  static constexpr LockHandle kNoLock = -1;

 private:
  void Drop();  // lets the folder go without emptying it first

  std::wstring folder_;
  LockHandle lock_ = kNoLock;
  Failure failure_ = Failure::kNone;
  std::uint32_t error_ = 0;
};

// --- The platform's half of the claim (engine/win32, engine/posix).
namespace n_temp_backend {

enum class LockResult : std::uint8_t { kLocked, kHeldElsewhere, kFailed };
// Opens or makes the lock file in `folder` (which exists) and takes it without waiting.
LockResult LockFolder(const std::wstring& folder, TempFolderClaim::LockHandle* lock,
                      std::uint32_t* error);
// Removes everything in the locked folder except its lock file, retrying while a tool that was
// just killed still holds its files. 0, or the last failure code.
std::uint32_t EmptyLockedFolder(const std::wstring& folder);
// Removes the lock file and then the folder, if it is empty by then, and drops the lock.
void UnlockAndRemove(const std::wstring& folder, TempFolderClaim::LockHandle lock);

}  // namespace n_temp_backend

}  // namespace n_pov
