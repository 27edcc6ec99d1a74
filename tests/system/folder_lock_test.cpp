// Which folders are safe to hold the tools, judged from the facts the platform gathers.
#include <gtest/gtest.h>

#include <vector>

#include "system/folder_lock.h"

namespace n_pov::n_system {
namespace {

// Only a real folder of the user's own that nobody else may change holds the tools.
TEST(TempFolderRules, OnlyTheUsersOwnClosedFolderIsUsable) {
  struct Case {
    TempFolderFacts facts;
    TempFolderVerdict verdict;
  };
  auto facts = [](bool isFolder, bool isLink, bool ownedByUser, bool othersMayWrite) {
    TempFolderFacts f;
    f.isFolder = isFolder;
    f.isLink = isLink;
    f.ownedByUser = ownedByUser;
    f.othersMayWrite = othersMayWrite;
    return f;
  };
  const Case cases[] = {
      {facts(true, false, true, false), TempFolderVerdict::kUsable},
      // A junction to a folder looks like a folder too.
      {facts(true, true, true, false), TempFolderVerdict::kLink},
      {facts(false, true, true, false), TempFolderVerdict::kLink},
      {facts(false, false, true, false), TempFolderVerdict::kNotFolder},
      {facts(true, false, false, false), TempFolderVerdict::kOtherOwner},
      {facts(true, false, false, true), TempFolderVerdict::kOtherOwner},
      {facts(true, false, true, true), TempFolderVerdict::kOthersMayWrite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeTempFolder(c.facts), c.verdict)
        << c.facts.isFolder << c.facts.isLink << c.facts.ownedByUser << c.facts.othersMayWrite;
  }
}

// Windows access lists: write or delete rights for anyone but the user, SYSTEM and the
// Administrators make a folder unsafe, whether the entry was inherited or passes on only to
// what the folder will hold; deny entries and read rights do not.
TEST(TempFolderRules, AccessListsThatLetOthersWriteAreFound) {
  using Who = AccessEntry::Who;
  constexpr std::uint32_t kFullControl = 0x1F01FF;
  constexpr std::uint32_t kReadAndExecute = 0x1200A9;
  constexpr std::uint32_t kModify = 0x1301BF;
  constexpr std::uint32_t kAppendData = 0x4;  // "create folders" on a folder
  constexpr std::uint32_t kDelete = 0x10000;
  constexpr std::uint32_t kWriteDac = 0x40000;
  constexpr std::uint32_t kGenericAll = 0x10000000;
  constexpr std::uint32_t kGenericWrite = 0x40000000;
  struct Case {
    const char* what;
    std::vector<AccessEntry> list;
    bool othersMayWrite;
  };
  const Case cases[] = {
      {"the program's own folder", {{Who::kUser, true, kFullControl}}, false},
      {"an empty list", {}, false},
      {"with the system's accounts",
       {{Who::kUser, true, kFullControl},
        {Who::kSystem, true, kFullControl},
        {Who::kAdministrators, true, kGenericAll}},
       false},
      {"others may read",
       {{Who::kUser, true, kFullControl}, {Who::kOther, true, kReadAndExecute}},
       false},
      {"a drive root's users may modify",
       {{Who::kUser, true, kFullControl}, {Who::kOther, true, kModify}},
       true},
      {"others may make folders inside", {{Who::kOther, true, kAppendData}}, true},
      {"others may delete it", {{Who::kOther, true, kDelete}}, true},
      {"others may change its access", {{Who::kOther, true, kWriteDac}}, true},
      {"others get generic rights for what it will hold",
       {{Who::kOther, true, kGenericWrite}},
       true},
      {"others are denied", {{Who::kOther, false, kFullControl}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccessListLetsOthersWrite(&c.list), c.othersMayWrite) << c.what;
  }
  EXPECT_TRUE(AccessListLetsOthersWrite(nullptr)) << "no list at all grants everyone everything";
}

}  // namespace
}  // namespace n_pov::n_system
