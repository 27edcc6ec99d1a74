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

bool TempFolderClaim::Claim(const std::wstring& base) {
  Release();
  failure_ = Failure::kCreate;
  error_ = 0;
  passedOver_.clear();
  for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
    const std::wstring folder = TempFolderSibling(base, n);
    bool madeHere = false;
    for (int attempt = 0; attempt < kAttemptsPerName; ++attempt) {
      const Attempt outcome = TryClaim(folder, madeHere);
      if (outcome == Attempt::kClaimed) return true;
      if (outcome == Attempt::kGiveUp) return false;
      if (outcome == Attempt::kNextSibling) break;
    }
    if (madeHere && !Held()) n_system::RemoveEmptyFolder(folder);
    if (n_system::InterruptRequested()) return false;
  }
  return false;
}

TempFolderClaim::Attempt TempFolderClaim::TryClaim(const std::wstring& folder, bool& madeHere) {
  n_system::FolderHandle handle = kNoLock;
  bool made = false;
  n_system::TempFolderVerdict verdict = n_system::TempFolderVerdict::kUsable;
  std::uint32_t error = 0;
  const n_system::OpenResult opened =
      n_system::OpenFolder(folder, &handle, &made, &verdict, &error);
  madeHere = madeHere || made;
  if (opened == n_system::OpenResult::kFailed) {
    // Nothing can be made here, and the siblings would fail the same way.
    error_ = error;
    return Attempt::kGiveUp;
  }
  if (opened == n_system::OpenResult::kPassedOver) {
    PassOver(folder, verdict, error);
    // A folder just made here that fails the checks (a file system that shows every
    // file as one user's, or as open to all) says every sibling would fail alike.
    if (made) {
      n_system::RemoveEmptyFolder(folder);
      return Attempt::kGiveUp;
    }
    return Attempt::kNextSibling;
  }
  if (opened == n_system::OpenResult::kGone) {
    error_ = error;
    return Attempt::kAgain;
  }
  LockHandle lock = kNoLock;
  const n_system::LockResult result = n_system::LockFolder(handle, folder, &lock, &error);
  if (result == n_system::LockResult::kHeldElsewhere) {
    n_system::CloseFolder(handle);
    return Attempt::kNextSibling;
  }
  if (result == n_system::LockResult::kLocked) return TakeLocked(folder, handle, lock);
  // Removed under us by its owner's release: try again; after a few tries, a sibling.
  n_system::CloseFolder(handle);
  error_ = error;
  return Attempt::kAgain;
}

TempFolderClaim::Attempt TempFolderClaim::TakeLocked(const std::wstring& folder, LockHandle handle,
                                                     LockHandle lock) {
  folder_ = folder;
  folderHandle_ = handle;
  lock_ = lock;
  // Ours now: whatever is in it was left by a process that died.
  if (const std::uint32_t emptied = n_system::EmptyLockedFolder(handle, folder)) {
    // Stopped by an interrupt, or something there will not go: a sibling, unless
    // the process is on its way out.
    Drop();
    failure_ = Failure::kEmpty;
    error_ = emptied;
    if (n_system::InterruptRequested()) return Attempt::kGiveUp;
    PassOver(folder, n_system::TempFolderVerdict::kLeftovers, emptied);
    return Attempt::kNextSibling;
  }
  failure_ = Failure::kNone;
  return Attempt::kClaimed;
}

void TempFolderClaim::PassOver(const std::wstring& folder, n_system::TempFolderVerdict verdict,
                               std::uint32_t error) {
  passedOver_.push_back({folder, verdict, error});
  failure_ =
      verdict == n_system::TempFolderVerdict::kLeftovers ? Failure::kEmpty : Failure::kCreate;
  error_ = error;
}

TempFolderClaim& TempFolderClaim::operator=(TempFolderClaim&& other) noexcept {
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

void TempFolderClaim::Release() {
  if (lock_ == kNoLock) return;
  n_system::EmptyLockedFolder(folderHandle_, folder_);  // what cannot go stays
  Drop();
}

std::uint32_t TempFolderClaim::Empty(const std::vector<std::wstring>& keep) {
  if (lock_ == kNoLock) return 0;
  return n_system::EmptyLockedFolder(folderHandle_, folder_, keep);
}

void TempFolderClaim::Drop() {
  if (lock_ == kNoLock) return;
  n_system::UnlockAndRemove(folderHandle_, folder_, lock_);
  folderHandle_ = kNoLock;
  lock_ = kNoLock;
  folder_.clear();
}

}  // namespace n_pov
