// Claiming one of the per-drive temporary folders: the portable walk over the candidates.
#include "engine/temp_folder.h"

#include "system/file.h"
#include "system/fs.h"
#include "system/interrupt.h"

namespace n_pov {

namespace {

// A folder that vanished between our making it and locking it was removed by its owner's
// release; making it again settles it. More than a few rounds would mean something odder.
constexpr int kAttemptsPerName = 5;

}  // namespace

bool t_TempFolderClaim::Claim(const std::wstring& base) {
  Release();
  failure_ = t_Failure::kCreate;
  error_ = 0;
  passedOver_.clear();
  for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
    const std::wstring folder = TempFolderSibling(base, n);
    bool madeHere = false;
    for (int attempt = 0; attempt < kAttemptsPerName; ++attempt) {
      const t_Attempt outcome = TryClaim(folder, madeHere);
      if (outcome == t_Attempt::kClaimed) return true;
      if (outcome == t_Attempt::kGiveUp) return false;
      if (outcome == t_Attempt::kNextSibling) break;
    }
    if (madeHere && !Held()) n_system::RemoveEmptyFolder(folder);
    if (n_system::InterruptRequested()) return false;
  }
  return false;
}

t_TempFolderClaim::t_Attempt t_TempFolderClaim::TryClaim(const std::wstring& folder,
                                                         bool& madeHere) {
  n_system::t_FolderHandle handle = kNoLock;
  bool made = false;
  n_system::t_TempFolderVerdict verdict = n_system::t_TempFolderVerdict::kUsable;
  std::uint32_t error = 0;
  const n_system::t_OpenResult opened =
      n_system::OpenFolder(folder, &handle, &made, &verdict, &error);
  madeHere = madeHere || made;
  if (opened == n_system::t_OpenResult::kFailed) {
    // Nothing can be made here, and the siblings would fail the same way.
    error_ = error;
    return t_Attempt::kGiveUp;
  }
  if (opened == n_system::t_OpenResult::kPassedOver) {
    PassOver(folder, verdict, error);
    // A folder just made here that fails the checks (a file system that shows every
    // file as one user's, or as open to all) says every sibling would fail alike.
    if (made) {
      n_system::RemoveEmptyFolder(folder);
      return t_Attempt::kGiveUp;
    }
    return t_Attempt::kNextSibling;
  }
  if (opened == n_system::t_OpenResult::kGone) {
    error_ = error;
    return t_Attempt::kAgain;
  }
  t_LockHandle lock = kNoLock;
  const n_system::t_LockResult result = n_system::LockFolder(handle, folder, &lock, &error);
  if (result == n_system::t_LockResult::kHeldElsewhere) {
    n_system::CloseFolder(handle);
    return t_Attempt::kNextSibling;
  }
  if (result == n_system::t_LockResult::kLocked) return TakeLocked(folder, handle, lock);
  // Removed under us by its owner's release: try again; after a few tries, a sibling.
  n_system::CloseFolder(handle);
  error_ = error;
  return t_Attempt::kAgain;
}

t_TempFolderClaim::t_Attempt t_TempFolderClaim::TakeLocked(const std::wstring& folder,
                                                           t_LockHandle handle, t_LockHandle lock) {
  folder_ = folder;
  folderHandle_ = handle;
  lock_ = lock;
  // Ours now: whatever is in it was left by a process that died.
  if (const std::uint32_t emptied = n_system::EmptyLockedFolder(handle, folder)) {
    // Stopped by an interrupt, or something there will not go: a sibling, unless
    // the process is on its way out.
    Drop();
    failure_ = t_Failure::kEmpty;
    error_ = emptied;
    if (n_system::InterruptRequested()) return t_Attempt::kGiveUp;
    PassOver(folder, n_system::t_TempFolderVerdict::kLeftovers, emptied);
    return t_Attempt::kNextSibling;
  }
  failure_ = t_Failure::kNone;
  return t_Attempt::kClaimed;
}

void t_TempFolderClaim::PassOver(const std::wstring& folder, n_system::t_TempFolderVerdict verdict,
                                 std::uint32_t error) {
  passedOver_.push_back({folder, verdict, error});
  failure_ =
      verdict == n_system::t_TempFolderVerdict::kLeftovers ? t_Failure::kEmpty : t_Failure::kCreate;
  error_ = error;
}

t_TempFolderClaim& t_TempFolderClaim::operator=(t_TempFolderClaim&& other) noexcept {
  if (this == &other) return *this;
  Release();
  folder_ = std::move(other.folder_);
  folderHandle_ = other.folderHandle_;
  lock_ = other.lock_;
  passedOver_ = std::move(other.passedOver_);
  failure_ = other.failure_;
  error_ = other.error_;
  other.folder_.clear();
  other.folderHandle_ = kNoLock;
  other.lock_ = kNoLock;
  return *this;
}

void t_TempFolderClaim::Release() {
  if (lock_ == kNoLock) return;
  n_system::EmptyLockedFolder(folderHandle_, folder_);  // what cannot go stays
  Drop();
}

std::uint32_t t_TempFolderClaim::Empty(const std::vector<std::wstring>& keep) {
  if (lock_ == kNoLock) return 0;
  return n_system::EmptyLockedFolder(folderHandle_, folder_, keep);
}

void t_TempFolderClaim::Drop() {
  if (lock_ == kNoLock) return;
  n_system::UnlockAndRemove(folderHandle_, folder_, lock_);
  folderHandle_ = kNoLock;
  lock_ = kNoLock;
  folder_.clear();
}

}  // namespace n_pov
