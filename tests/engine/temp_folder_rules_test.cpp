// The temporary folder's names: the folder and its numbered siblings, and sources that lie
// inside one.
#include <gtest/gtest.h>

#include "engine/temp_folder.h"
#include "system/text.h"

namespace n_pov {
namespace {

// Each name is checked twice: with false the comparison is exact, and with true it ignores case. A
// name is accepted only as the base name alone, or as the base name, one space and a number from 2
// to 99 with no leading zero. "1", "100" and "02" are refused under both, as are a missing or
// trailing space, a shortened name, extra text before it and the empty name.
TEST(TempFolderNames, FolderAndSiblingsAreRecognised) {
  struct t_Case {
    const wchar_t* name;
    bool exact;    // as the POSIX file system compares
    bool anyCase;  // as Windows compares
  };
  const t_Case cases[] = {
      {L"TEMP Kivo Encoder", true, true},       {L"TEMP Kivo Encoder 2", true, true},
      {L"TEMP Kivo Encoder 99", true, true},    {L"temp kivo encoder", false, true},
      {L"Temp KIVO Encoder 7", false, true},    {L"TEMP Kivo Encoder 1", false, false},
      {L"TEMP Kivo Encoder 100", false, false}, {L"TEMP Kivo Encoder 02", false, false},
      {L"TEMP Kivo Encoder2", false, false},    {L"TEMP Kivo Encoder ", false, false},
      {L"TEMP Kivo Encoder x", false, false},   {L"TEMP Kivo Encode", false, false},
      {L"my TEMP Kivo Encoder", false, false},  {L"", false, false},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(n_system::ToUtf8(c.name));
    EXPECT_EQ(IsTempFolderName(c.name, false), c.exact);
    EXPECT_EQ(IsTempFolderName(c.name, true), c.anyCase);
  }
  // Sibling 1 is the folder itself. From 2 on, a space and the number go before the trailing
  // separator, which is kept whether it is a backslash or a slash.
  EXPECT_EQ(TempFolderSibling(L"D:\\TEMP Kivo Encoder\\", 1), L"D:\\TEMP Kivo Encoder\\");
  EXPECT_EQ(TempFolderSibling(L"D:\\TEMP Kivo Encoder\\", 2), L"D:\\TEMP Kivo Encoder 2\\");
  EXPECT_EQ(TempFolderSibling(L"/m/TEMP Kivo Encoder/", 41), L"/m/TEMP Kivo Encoder 41/");
  // Every sibling number up to kTempFolderSiblings must give a recognised name, so this loop fails
  // if that count grows past 99, the largest number the cases above accept.
  for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
    const std::wstring sibling = TempFolderSibling(L"/TEMP Kivo Encoder/", n);
    // substr drops the leading and trailing slash: "/TEMP Kivo Encoder 2/" becomes "TEMP Kivo
    // Encoder 2".
    EXPECT_TRUE(IsTempFolderName(sibling.substr(1, sibling.size() - 2), false)) << n;
  }
}

// Only a folder on the path counts, never the file name, and a whole path component must match the
// base name or a sibling. The flag decides whether a differently cased folder matches.
TEST(TempFolderNames, SourcesInsideATempFolderAreFound) {
  struct t_Case {
    const wchar_t* path;
    wchar_t separator;
    bool ignoreCase;
    bool inside;
  };
  const t_Case cases[] = {
      {L"D:\\TEMP Kivo Encoder\\src.avi", L'\\', true, true},
      {L"D:\\temp kivo encoder\\clip.avi", L'\\', true, true},
      {L"D:\\TEMP Kivo Encoder 3\\a\\b.avi", L'\\', true, true},
      {L"\\\\server\\share\\TEMP Kivo Encoder\\x.avi", L'\\', true, true},
      {L"D:\\v\\clip.avi", L'\\', true, false},
      {L"D:\\v\\TEMP Kivo Encoder.avi", L'\\', true, false},  // a file of that name is no folder
      {L"/media/d/TEMP Kivo Encoder/src.avi", L'/', false, true},
      {L"/media/d/temp kivo encoder/src.avi", L'/', false, false},  // another folder on POSIX
      {L"/media/d/TEMP Kivo Encoder 12/in/a.avi", L'/', false, true},
      {L"/media/d/TEMP Kivo Encoders/a.avi", L'/', false, false},
  };
  for (const t_Case& c : cases) {
    EXPECT_EQ(LiesInTempFolder(c.path, c.separator, c.ignoreCase), c.inside)
        << n_system::ToUtf8(c.path);
  }
}

}  // namespace
}  // namespace n_pov
