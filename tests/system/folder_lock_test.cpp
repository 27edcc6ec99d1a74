// Which folders are safe to hold the tools, judged from the facts the platform gathers.
#include <gtest/gtest.h>

#include <vector>

#include "system/folder_lock.h"

namespace n_pov::n_system {
namespace {

// Only a real folder of the user's own that nobody else may change holds the tools.
TEST(TempFolderRules, OnlyTheUsersOwnClosedFolderIsUsable) {
  struct t_Case {
    t_TempFolderFacts facts;
    t_TempFolderVerdict verdict;
  };
  auto facts = [](bool isFolder, bool isLink, bool ownedByUser, bool othersMayWrite) {
    t_TempFolderFacts f;
    f.isFolder = isFolder;
    f.isLink = isLink;
    f.ownedByUser = ownedByUser;
    f.othersMayWrite = othersMayWrite;
    return f;
  };
  const t_Case cases[] = {
      {facts(true, false, true, false), t_TempFolderVerdict::kUsable},
      // A junction to a folder looks like a folder too.
      {facts(true, true, true, false), t_TempFolderVerdict::kLink},
      {facts(false, true, true, false), t_TempFolderVerdict::kLink},
      {facts(false, false, true, false), t_TempFolderVerdict::kNotFolder},
      {facts(true, false, false, false), t_TempFolderVerdict::kOtherOwner},
      {facts(true, false, false, true), t_TempFolderVerdict::kOtherOwner},
      {facts(true, false, true, true), t_TempFolderVerdict::kOthersMayWrite},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(JudgeTempFolder(c.facts), c.verdict)
        << c.facts.isFolder << c.facts.isLink << c.facts.ownedByUser << c.facts.othersMayWrite;
  }
}

// Windows access lists: write or delete rights for anyone but the user, SYSTEM and the
// Administrators make a folder unsafe, whether the entry was inherited or passes on only to
// what the folder will hold; deny entries and read rights do not.
TEST(TempFolderRules, AccessListsThatLetOthersWriteAreFound) {
  using t_Who = t_AccessEntry::t_Who;
  constexpr std::uint32_t kFullControl = 0x1F01FF;
  constexpr std::uint32_t kReadAndExecute = 0x1200A9;
  constexpr std::uint32_t kModify = 0x1301BF;
  constexpr std::uint32_t kAppendData = 0x4;  // "create folders" on a folder
  constexpr std::uint32_t kDelete = 0x10000;
  constexpr std::uint32_t kWriteDac = 0x40000;
  constexpr std::uint32_t kGenericAll = 0x10000000;
  constexpr std::uint32_t kGenericWrite = 0x40000000;
  struct t_Case {
    const char* what;
    std::vector<t_AccessEntry> list;
    bool othersMayWrite;
  };
  const t_Case cases[] = {
      {"the program's own folder", {{t_Who::kUser, true, kFullControl}}, false},
      {"an empty list", {}, false},
      {"with the system's accounts",
       {{t_Who::kUser, true, kFullControl},
        {t_Who::kSystem, true, kFullControl},
        {t_Who::kAdministrators, true, kGenericAll}},
       false},
      {"others may read",
       {{t_Who::kUser, true, kFullControl}, {t_Who::kOther, true, kReadAndExecute}},
       false},
      {"a drive root's users may modify",
       {{t_Who::kUser, true, kFullControl}, {t_Who::kOther, true, kModify}},
       true},
      {"others may make folders inside", {{t_Who::kOther, true, kAppendData}}, true},
      {"others may delete it", {{t_Who::kOther, true, kDelete}}, true},
      {"others may change its access", {{t_Who::kOther, true, kWriteDac}}, true},
      {"others get generic rights for what it will hold",
       {{t_Who::kOther, true, kGenericWrite}},
       true},
      {"others are denied", {{t_Who::kOther, false, kFullControl}}, false},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(AccessListLetsOthersWrite(&c.list), c.othersMayWrite) << c.what;
  }
  EXPECT_TRUE(AccessListLetsOthersWrite(nullptr)) << "no list at all grants everyone everything";
}

}  // namespace
}  // namespace n_pov::n_system
