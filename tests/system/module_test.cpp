// Resources, existence tests, extension tests and the program's own path.
#include <gtest/gtest.h>

#include <string>

#include "system/file.h"
#include "system/folder_of.h"
#include "system/fs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

// Test paths are written with '/' and turned into the platform's form.
std::wstring Native(std::wstring path) {
  // Replaces each '/' with the platform separator, leaving every other character.
  for (wchar_t& c : path) {
    if (c == L'/') c = kPathSeparator;
  }
  return path;
}

// Copies the bytes between begin and end into a string.
std::string Bytes(const t_ByteRange& range) {
  return std::string(reinterpret_cast<const char*>(range.begin),
                     reinterpret_cast<const char*>(range.end));
}

// The ids and contents come from this folder's CMakeLists.txt.
TEST(LoadRcDataTest, FindsEmbeddedResourcesByIdAndTypeName) {
  // The first member is 0 for a found resource; without a type name the default type is looked up.
  const auto sample = LoadRcData(900);
  EXPECT_EQ(sample.first, 0u);
  EXPECT_EQ(Bytes(sample.second), "embedded sample\nsecond line\n");

  const auto wave = LoadRcData(901, L"WAVE");
  EXPECT_EQ(wave.first, 0u);
  EXPECT_EQ(Bytes(wave.second), "RIFF-ish");
}

TEST(LoadRcDataTest, MissingIdOrWrongTypeGivesAnEmptyRange) {
  // Id 901 exists only as WAVE and 900 only as the default type, so a wrong type behaves like a
  // missing id: both pointers are null.
  for (const auto& lookup : {LoadRcData(12345), LoadRcData(901), LoadRcData(900, L"WAVE")}) {
    EXPECT_EQ(lookup.second.begin, nullptr);
    EXPECT_EQ(lookup.second.end, nullptr);
  }
}

TEST(FileExistsTest, EmptyMissingFileAndFolder) {
  n_test::t_ScratchFolder folder;
  n_test::WriteBytes(folder.File(L"x.avi"), "x");
  // An empty path does not exist, while a folder counts as existing.
  EXPECT_FALSE(FileExists(L""));
  EXPECT_FALSE(FileExists(folder.File(L"missing.avi")));
  EXPECT_TRUE(FileExists(folder.File(L"x.avi")));
  EXPECT_TRUE(FileExists(n_test::WideOf(folder.Path())));
}

TEST(HasExtensionTest, LetterByLetterCaseTest) {
  struct t_Case {
    const wchar_t* path;
    const wchar_t* ext;
    bool expected;
  };
  // A name that is only the extension, a longer or different extension, or a missing dot all fail;
  // only letters compare without case, so the control character 0x1F does not match.
  const t_Case cases[] = {
      {L"Clip.AvI", L"AVI", true},  {L"clip.avi", L"AVI", true},  {L"a.avs", L"AVS", true},
      {L"C.XML", L"XML", true},     {L".avi", L"AVI", false},     {L"clip.avi5", L"AVI", false},
      {L"clip.avs", L"AVI", false}, {L"clip_avi", L"AVI", false}, {L"clipavi", L"AVI", false},
      {L"", L"AVI", false},         {L"x.a\x1fi", L"AVI", false}, {L"x.Avi", L"AVI", true},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(HasExtension(std::wstring(c.path), c.ext), c.expected)
        << testing::PrintToString(std::wstring(c.path));
  }
  // Only `length` characters count, not the terminator.
  EXPECT_TRUE(HasExtension(L"clip.avi.txt", 8, L"AVI"));
}

TEST(ModulePathTest, NamesThisProgramAndItsFolder) {
  const std::wstring path = ModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(IsFolder(path));
  // The program's own path contains the test executable's name.
  EXPECT_NE(path.find(L"system_test"), std::wstring::npos);
  const std::wstring folder = ModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kPathSeparator);
  // The path starts with the folder, and no separator follows it, so the folder is exactly the
  // program's parent.
  EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
  EXPECT_EQ(path.find(kPathSeparator, folder.size()), std::wstring::npos);
  EXPECT_TRUE(IsFolder(folder));
}

TEST(ModulePathTest, FolderOfCutsAfterTheLastSeparator) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"", L"/"},        {L"kivo.exe", L"/"}, {L"/kivo.exe", L"/"}, {L"d/v/clip.avi", L"d/v/"},
      {L"d/v/", L"d/v/"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOf(Native(path)), Native(folder));
}

}  // namespace
}  // namespace n_pov::n_system
