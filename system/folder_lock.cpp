// The portable rules of a held folder: which folders are safe, and the lock file's name.
#include "system/folder_lock.h"

namespace n_pov::n_system {

const wchar_t* const kTempFolderLockName = L"~kivo_encoder.lock";

TempFolderVerdict JudgeTempFolder(const TempFolderFacts& facts) {
  if (facts.isLink) return TempFolderVerdict::kLink;
  if (!facts.isFolder) return TempFolderVerdict::kNotFolder;
  if (!facts.ownedByUser) return TempFolderVerdict::kOtherOwner;
  if (facts.othersMayWrite) return TempFolderVerdict::kOthersMayWrite;
  return TempFolderVerdict::kUsable;
}

bool AccessListLetsOthersWrite(const std::vector<AccessEntry>* list) {
  if (!list) return true;
  for (const AccessEntry& entry : *list) {
    if (!entry.allows || (entry.mask & kFolderWriteRights) == 0) continue;
    if (entry.who == AccessEntry::Who::kOther) return true;
  }
  return false;
}

}  // namespace n_pov::n_system
