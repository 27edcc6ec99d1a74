// The portable rules of a held folder: which folders are safe, and the lock file's name.
#include "system/folder_lock.h"

namespace n_pov::n_system {

const wchar_t* const kTempFolderLockName = L"~kivo_encoder.lock";

t_TempFolderVerdict JudgeTempFolder(const t_TempFolderFacts& facts) {
  if (facts.isLink) return t_TempFolderVerdict::kLink;
  if (!facts.isFolder) return t_TempFolderVerdict::kNotFolder;
  if (!facts.ownedByUser) return t_TempFolderVerdict::kOtherOwner;
  if (facts.othersMayWrite) return t_TempFolderVerdict::kOthersMayWrite;
  return t_TempFolderVerdict::kUsable;
}

bool AccessListLetsOthersWrite(const std::vector<t_AccessEntry>* list) {
  if (!list) return true;
  for (const t_AccessEntry& entry : *list) {
    if (!entry.allows || (entry.mask & kFolderWriteRights) == 0) continue;
    if (entry.who == t_AccessEntry::t_Who::kOther) return true;
  }
  return false;
}

}  // namespace n_pov::n_system
