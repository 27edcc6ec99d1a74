// Claiming one of the per-drive temporary folders: the portable walk over the candidates.
#include "engine/temp_folder.h"

#include "system/file.h"
#include "system/fs.h"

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
  for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
    const std::wstring folder = TempFolderSibling(base, n);
    bool madeHere = false;
    for (int attempt = 0; attempt < kAttemptsPerName; ++attempt) {
      if (n_system::CreateFolder(folder)) {
        madeHere = true;
      } else if (!n_system::IsFolder(folder)) {
        error_ = n_system::LastSystemError();
        // A file of that name is someone's: leave it and take a sibling. Otherwise nothing
        // can be made here, and the siblings would fail the same way.
        if (!n_system::FileExists(folder.substr(0, folder.size() - 1))) return false;
        break;
      }
      LockHandle lock = kNoLock;
      std::uint32_t error = 0;
      const n_temp_backend::LockResult result = n_temp_backend::LockFolder(folder, &lock, &error);
      if (result == n_temp_backend::LockResult::kHeldElsewhere) break;
      if (result == n_temp_backend::LockResult::kLocked) {
        folder_ = folder;
        lock_ = lock;
        // Ours now: whatever is in it was left by a process that died.
        if (const std::uint32_t emptied = n_temp_backend::EmptyLockedFolder(folder)) {
          Drop();
          failure_ = Failure::kEmpty;
          error_ = emptied;
          return false;
        }
        failure_ = Failure::kNone;
        return true;
      }
      // Removed under us by its owner's release (try again), or a folder we may not lock,
      // such as another user's: after a few tries, a sibling. One we made ourselves goes.
      error_ = error;
    }
    if (madeHere) n_system::RemoveEmptyFolder(folder);
  }
  return false;
}

TempFolderClaim& TempFolderClaim::operator=(TempFolderClaim&& other) noexcept {
  if (this == &other) return *this;
  Release();
  folder_ = std::move(other.folder_);
  lock_ = other.lock_;
  failure_ = other.failure_;
  error_ = other.error_;
  other.folder_.clear();
  other.lock_ = kNoLock;
  return *this;
}

void TempFolderClaim::Release() {
  if (lock_ == kNoLock) return;
  n_temp_backend::EmptyLockedFolder(folder_);  // what cannot go stays, as it always did
  Drop();
}

void TempFolderClaim::Drop() {
  if (lock_ == kNoLock) return;
  n_temp_backend::UnlockAndRemove(folder_, lock_);
  lock_ = kNoLock;
  folder_.clear();
}

}  // namespace n_pov
