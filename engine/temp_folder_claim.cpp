// Claiming one of the per-drive temporary folders: the portable walk over the candidates.
#include "engine/temp_folder.h"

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
    bool heldElsewhere = false;
    for (int attempt = 0; attempt < kAttemptsPerName && !heldElsewhere; ++attempt) {
      if (!n_system::CreateFolder(folder) && !n_system::IsFolder(folder)) {
        error_ = n_system::LastSystemError();
        return false;  // nothing can be made here: the siblings would fail the same way
      }
      LockHandle lock = kNoLock;
      std::uint32_t error = 0;
      switch (n_temp_backend::LockFolder(folder, &lock, &error)) {
        case n_temp_backend::LockResult::kHeldElsewhere:
          heldElsewhere = true;
          break;
        case n_temp_backend::LockResult::kFailed:
          error_ = error;
          break;  // try again: the folder may have been removed under us
        case n_temp_backend::LockResult::kLocked: {
          folder_ = folder;
          lock_ = lock;
          // Ours now: whatever is in it was left by a process that died.
          if (const std::uint32_t result = n_temp_backend::EmptyLockedFolder(folder)) {
            Drop();
            failure_ = Failure::kEmpty;
            error_ = result;
            return false;
          }
          failure_ = Failure::kNone;
          return true;
        }
      }
    }
    if (!heldElsewhere) return false;
  }
  return false;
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
