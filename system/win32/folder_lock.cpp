// The per-task temp folder on Win32: in the root of the source's drive, where hard links to
// the source can be made.
//
// The roots of most drives let every signed-in user make folders, so a candidate is checked
// before use: no reparse point (link, junction, mount point), owned by this user (or the
// token's default owner, the Administrators when elevated), and an access list that grants
// nobody else write or delete rights. The program makes its folders with an access list for
// its user alone, inherited by what it puts inside and protected from the root's. Nobody else
// may then rename or replace the folder or its tools, so the path stays ours after the check.
// Emptying never follows a reparse point: one is removed as itself.
//
// The folder's lock is a file inside it held open without sharing and deleted on close: a
// second opener, here or on another machine through a share, gets a sharing violation, and
// the system closes the handle (and so deletes the file) when the process ends.
#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "system/folder_lock.h"
#include "system/fs.h"
#include "system/interrupt.h"

namespace n_pov::n_system {

namespace {

static_assert(kFolderWriteRights == (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                     WRITE_DAC | WRITE_OWNER | GENERIC_ALL | GENERIC_WRITE));

bool Present(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring WithoutSeparator(std::wstring path) {
  if (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

DWORD RemoveEntries(const std::wstring& folder, const std::vector<std::wstring>* keep);

// Removes `path` (no trailing backslash); a real folder with what it holds, a link or a
// junction as itself. 0, or the first failure.
DWORD RemoveEntry(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    const BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                 : DeleteFileW(path.c_str());
    return removed ? 0 : GetLastError();
  }
  // Read-only entries go too.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(path.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return DeleteFileW(path.c_str()) ? 0 : GetLastError();
  }
  DWORD first = RemoveEntries(path + L"\\", nullptr);
  if (!RemoveDirectoryW(path.c_str()) && first == 0) first = GetLastError();
  return first;
}

bool IsKept(const std::wstring& name, const std::vector<std::wstring>& keep) {
  if (lstrcmpiW(name.c_str(), kTempFolderLockName) == 0) return true;
  for (const std::wstring& kept : keep) {
    if (lstrcmpiW(name.c_str(), kept.c_str()) == 0) return true;
  }
  return false;
}

// Removes what `folder` (ending in a backslash) holds, but for its lock file and the names in
// `keep` when that is given.
DWORD RemoveEntries(const std::wstring& folder, const std::vector<std::wstring>* keep) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  }
  DWORD first = 0;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L".." || (keep && IsKept(name, *keep))) {
      continue;
    }
    const DWORD error = RemoveEntry(folder + name, entry.dwFileAttributes);
    if (first == 0 && error != ERROR_FILE_NOT_FOUND) first = error;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return first;
}

// The token's user and default owner.
class t_Identity {
 public:
  bool Read() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const bool read = ReadPart(token, TokenUser, &user_) && ReadPart(token, TokenOwner, &owner_);
    CloseHandle(token);
    return read && WellKnown(WinCreatorOwnerSid, creatorOwner_) &&
           WellKnown(WinLocalSystemSid, system_) &&
           WellKnown(WinBuiltinAdministratorsSid, administrators_);
  }
  PSID User() const { return reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid; }
  PSID DefaultOwner() const { return reinterpret_cast<const TOKEN_OWNER*>(owner_.data())->Owner; }
  bool IsUser(PSID sid) const { return EqualSid(sid, User()) || EqualSid(sid, DefaultOwner()); }
  t_AccessEntry::t_Who WhoIs(PSID sid) const {
    if (IsUser(sid) || EqualSid(sid, const_cast<BYTE*>(creatorOwner_))) {
      return t_AccessEntry::t_Who::kUser;
    }
    if (EqualSid(sid, const_cast<BYTE*>(system_))) return t_AccessEntry::t_Who::kSystem;
    if (EqualSid(sid, const_cast<BYTE*>(administrators_))) {
      return t_AccessEntry::t_Who::kAdministrators;
    }
    return t_AccessEntry::t_Who::kOther;
  }

 private:
  static bool ReadPart(HANDLE token, TOKEN_INFORMATION_CLASS part, std::vector<BYTE>* buffer) {
    DWORD size = 0;
    GetTokenInformation(token, part, nullptr, 0, &size);
    if (size == 0) return false;
    buffer->resize(size);
    return GetTokenInformation(token, part, buffer->data(), size, &size) != 0;
  }
  static bool WellKnown(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    return CreateWellKnownSid(type, nullptr, sid, &size) != 0;
  }

  std::vector<BYTE> user_, owner_;
  BYTE creatorOwner_[SECURITY_MAX_SID_SIZE] = {};
  BYTE system_[SECURITY_MAX_SID_SIZE] = {};
  BYTE administrators_[SECURITY_MAX_SID_SIZE] = {};
};

// The entries of a folder's access list as the rule reads them.
std::vector<t_AccessEntry> EntriesOf(ACL* list, const t_Identity& identity) {
  std::vector<t_AccessEntry> entries;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation)) {
    entries.push_back({t_AccessEntry::t_Who::kOther, true, kFolderWriteRights});  // unreadable
    return entries;
  }
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(list, i, &ace)) continue;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
    t_AccessEntry entry;
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_DENIED_ACE_TYPE: {
        // Both kinds share one layout: header, mask, then the SID.
        ACCESS_ALLOWED_ACE* simple = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        entry.allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        entry.mask = simple->Mask;
        entry.who = identity.WhoIs(&simple->SidStart);
        break;
      }
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: entry.allows = false; break;
      default:  // object and conditional grants: assumed to grant anyone everything
        entry.mask = kFolderWriteRights;
        break;
    }
    entries.push_back(entry);
  }
  return entries;
}

// Makes `path` with an access list for `user` alone, passed on to what it will hold and
// protected from the parent's.
bool MakeFolderForUser(const std::wstring& path, PSID user) {
  const DWORD listSize =
      static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
      GetLengthSid(user);
  std::vector<BYTE> listBuffer(listSize);
  ACL* list = reinterpret_cast<ACL*>(listBuffer.data());
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeAcl(list, listSize, ACL_REVISION) ||
      !AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                             FILE_ALL_ACCESS, user) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != 0;
}

}  // namespace

std::wstring TempFolderPlace(const std::wstring& sourcePath) {
  const std::size_t backslash = sourcePath.find(L'\\');
  return backslash == std::wstring::npos ? std::wstring() : sourcePath.substr(0, backslash + 1);
}

std::uint32_t DeleteFolder(const std::wstring& folder) {
  const std::wstring path = WithoutSeparator(folder);
  if (folder.empty() || !Present(path)) return 0;

  // A tool that was just killed may still hold its files for a moment: retry for about 12 s.
  DWORD result = 0;
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    result = RemoveEntry(path, attributes);
    if (!Present(path)) return 0;
    if (!SleepUnlessInterrupted(kDeletePauseMs)) break;
  }
  // Gone is gone, whatever the last call said about a part that vanished meanwhile.
  return Present(path) ? (result != 0 ? result : ERROR_DIR_NOT_EMPTY) : 0;
}

t_OpenResult OpenFolder(const std::wstring& folder, t_FolderHandle* handle, bool* made,
                        t_TempFolderVerdict* verdict, std::uint32_t* error) {
  const std::wstring path = WithoutSeparator(folder);
  t_Identity identity;
  if (!identity.Read()) {
    *error = GetLastError();
    return t_OpenResult::kFailed;
  }
  *made = MakeFolderForUser(path, identity.User());
  const DWORD makeError = *made ? 0 : GetLastError();
  // The name's own attributes: a link or junction is not followed.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (*made || makeError == ERROR_ALREADY_EXISTS) {
      *error = GetLastError();
      return t_OpenResult::kGone;
    }
    *error = makeError;
    return t_OpenResult::kFailed;
  }
  t_TempFolderFacts facts;
  facts.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  facts.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  HANDLE dir = INVALID_HANDLE_VALUE;
  DWORD openError = 0;
  if (!facts.isLink && facts.isFolder) {
    dir =
        CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
      openError = GetLastError();
      if (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND) {
        *error = openError;
        return t_OpenResult::kGone;
      }
    } else {
      // What the handle reaches, not what the name showed a moment before.
      BY_HANDLE_FILE_INFORMATION info{};
      if (GetFileInformationByHandle(dir, &info)) {
        facts.isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        facts.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      }
      PSID owner = nullptr;
      ACL* list = nullptr;
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      openError = GetSecurityInfo(dir, SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                  nullptr, &list, nullptr, &descriptor);
      if (openError == ERROR_SUCCESS) {
        facts.ownedByUser = owner && identity.IsUser(owner);
        const std::vector<t_AccessEntry> entries =
            list ? EntriesOf(list, identity) : std::vector<t_AccessEntry>();
        facts.othersMayWrite = AccessListLetsOthersWrite(list ? &entries : nullptr);
        LocalFree(descriptor);
      } else {
        CloseHandle(dir);
        dir = INVALID_HANDLE_VALUE;
      }
    }
  }
  *verdict = JudgeTempFolder(facts);
  if (*verdict == t_TempFolderVerdict::kUsable && dir != INVALID_HANDLE_VALUE) {
    *handle = reinterpret_cast<t_FolderHandle>(dir);
    return t_OpenResult::kOpened;
  }
  if (dir != INVALID_HANDLE_VALUE) CloseHandle(dir);
  switch (*verdict) {
    case t_TempFolderVerdict::kLink: *error = ERROR_CANT_ACCESS_FILE; break;
    case t_TempFolderVerdict::kNotFolder: *error = ERROR_DIRECTORY; break;
    case t_TempFolderVerdict::kOtherOwner: *error = ERROR_INVALID_OWNER; break;
    case t_TempFolderVerdict::kOthersMayWrite: *error = ERROR_ACCESS_DENIED; break;
    default:  // a folder whose facts could not be read
      *verdict = t_TempFolderVerdict::kUnreadable;
      *error = openError;
      break;
  }
  return t_OpenResult::kPassedOver;
}

void CloseFolder(t_FolderHandle handle) {
  if (handle != kNoFolderHandle) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

t_LockResult LockFolder(t_FolderHandle, const std::wstring& folder, t_FolderHandle* lock,
                        std::uint32_t* error) {
  HANDLE file =
      CreateFileW((folder + kTempFolderLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    // Held open by its owner; a lock file being deleted at its owner's end answers
    // "access denied" for that moment, and counts as held too.
    return *error == ERROR_SHARING_VIOLATION || *error == ERROR_ACCESS_DENIED
               ? t_LockResult::kHeldElsewhere
               : t_LockResult::kFailed;
  }
  *lock = reinterpret_cast<t_FolderHandle>(file);
  return t_LockResult::kLocked;
}

std::uint32_t EmptyLockedFolder(t_FolderHandle, const std::wstring& folder,
                                const std::vector<std::wstring>& keep) {
  DWORD result = 0;
  for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
    result = RemoveEntries(folder, &keep);
    if (result == 0) return 0;
    if (attempt < kDeleteAttempts && !SleepUnlessInterrupted(kDeletePauseMs)) break;
  }
  return result;
}

void UnlockAndRemove(t_FolderHandle handle, const std::wstring& folder, t_FolderHandle lock) {
  // Closing deletes the lock file; a process that opened a new one since keeps the folder
  // (it is not empty then, and RemoveDirectory leaves it).
  CloseHandle(reinterpret_cast<HANDLE>(lock));
  CloseFolder(handle);
  RemoveDirectoryW(folder.c_str());
}

}  // namespace n_pov::n_system
