// The per-drive temporary folder a task unpacks its tools into, and who owns it.
//
// Every program on a drive, and every machine encoding from one network share, names the
// same folder (kTempFolderName in temp_folder_rules.cpp) in the root of the source's drive.
// A process therefore claims the folder before it touches it: it holds a lock file inside
// that the system drops when the process ends, however it ends. A process that finds the
// folder held by a live process takes the first free sibling instead (the name with " 2",
// " 3", … after it), and never touches a held folder. A folder whose owner died is claimed
// again and emptied first.
//
// Anyone who may write to the drive's root may also put something of that name there first:
// a link to a folder of theirs (which emptying would empty), or a folder they can write to
// (where they could swap a tool between unpacking and launch). So a candidate is used only
// when it is a real folder, owned by the user the program runs as, that nobody else may
// change; the program makes its folders that way. Anything else is passed over for a
// sibling, never entered, and so is a leftover that cannot be emptied.
//
// The rules are portable (temp_folder_claim.cpp, temp_folder_rules.cpp); what makes a folder
// safe, the lock and the deletions are the system's (system/folder_lock.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "system/folder_lock.h"

namespace n_pov {

// The program's temporary folder for a source (in n_system::TempFolderPlace), ending in the
// path separator.
std::wstring TempFolderFor(const std::wstring& sourcePath);

// --- Rules (plain functions).

// The temporary folder's name, or one of its siblings' (the name, a space, N from 2 to 99).
bool IsTempFolderName(const std::wstring& name, bool ignoreCase);
// `base` (ending in a separator) for n = 1, else the sibling "base n" with the separator.
std::wstring TempFolderSibling(const std::wstring& base, unsigned n);
// True when a folder on the way to `path` (a full path, links resolved) is one of the
// program's temporary folders: a source there would be deleted with the folder.
bool LiesInTempFolder(const std::wstring& path, wchar_t separator, bool ignoreCase);

// Two file names compared as the file system compares them (letter case folded where it
// ignores case; only ASCII letters are folded, which is all the program's own names hold).
bool SameFileName(const std::wstring& a, const std::wstring& b, bool ignoreCase);

// Why a folder was passed over, for the task's log.
const wchar_t* TempFolderVerdictText(n_system::t_TempFolderVerdict verdict);

constexpr unsigned kTempFolderSiblings = 99;

// --- The claim.

class t_TempFolderClaim {
 public:
  enum class t_Failure : std::uint8_t { kNone, kEmpty, kCreate };
  // A candidate that was not used, and why.
  struct t_PassedOver {
    std::wstring folder;
    n_system::t_TempFolderVerdict verdict = n_system::t_TempFolderVerdict::kUsable;
    std::uint32_t error = 0;  // the system's code for it
  };

  t_TempFolderClaim() = default;
  ~t_TempFolderClaim() { Release(); }
  t_TempFolderClaim(const t_TempFolderClaim&) = delete;
  t_TempFolderClaim& operator=(const t_TempFolderClaim&) = delete;
  // Moving hands the claim over; a claim assigned over is released first.
  t_TempFolderClaim(t_TempFolderClaim&& other) noexcept { *this = std::move(other); }
  t_TempFolderClaim& operator=(t_TempFolderClaim&& other) noexcept;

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
  t_Failure FailedStep() const { return failure_; }
  std::uint32_t Error() const { return error_; }
  // The candidates the last Claim passed over, in order.
  const std::vector<t_PassedOver>& PassedOverFolders() const { return passedOver_; }

  using t_LockHandle = n_system::t_FolderHandle;
  static constexpr t_LockHandle kNoLock = n_system::kNoFolderHandle;

 private:
  // What one try at a candidate came to: held, the claim is over, the next sibling's turn,
  // or this candidate again.
  enum class t_Attempt : std::uint8_t { kClaimed, kGiveUp, kNextSibling, kAgain };
  // `madeHere` notes a folder this process made.
  t_Attempt TryClaim(const std::wstring& folder, bool& madeHere);
  // Holds a folder just locked, once whatever a dead owner left in it is gone.
  t_Attempt TakeLocked(const std::wstring& folder, t_LockHandle handle, t_LockHandle lock);

  void Drop();  // lets the folder go without emptying it first

  void PassOver(const std::wstring& folder, n_system::t_TempFolderVerdict verdict,
                std::uint32_t error);

  std::wstring folder_;
  t_LockHandle folderHandle_ = kNoLock;  // the checked folder itself, kept open while held
  t_LockHandle lock_ = kNoLock;
  std::vector<t_PassedOver> passedOver_;
  t_Failure failure_ = t_Failure::kNone;
  std::uint32_t error_ = 0;
};

}  // namespace n_pov
