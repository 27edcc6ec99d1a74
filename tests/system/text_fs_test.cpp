// Text conversions at the edges, and the file-system helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

// U+00E9, U+20AC, U+1F600 as one wide string on either width of wchar_t.
std::wstring Mixed() { return L"e\u00e9\u20ac" + FromUtf16(u"\U0001F600") + L"!"; }

TEST(TextTest, RoundTripsThroughUtf8AndUtf16) {
  const std::wstring text = Mixed();
  EXPECT_EQ(ToUtf8(text), "e\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80!");
  EXPECT_EQ(ToUtf16(text), u"e\u00e9\u20ac\U0001F600!");
  EXPECT_EQ(ToUtf16(text).size(), 6u);  // one surrogate pair
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
}

// Windows replaces bytes that are not UTF-8 with U+FFFD; Linux keeps each as an escape
// (U+DC00 + byte), so any file name's bytes survive the trip through a wide string.
TEST(TextTest, InvalidInputBecomesReplacementsOrEscapes) {
  const std::wstring r(1, static_cast<wchar_t>(0xFFFD));
  const auto e = [](std::string bytes) {
    std::wstring escaped;
    for (char b : bytes) escaped += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(b));
    return escaped;
  };
  const struct {
    std::string bytes;
    std::wstring windows;
    std::wstring escaped;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a" + r + L"b", L"a" + e("\xFF") + L"b"},  // never a lead byte
      {"a\xC3", L"a" + r, L"a" + e("\xC3")},       // cut at the end
      {"\xC0\xAF", r + r, e("\xC0\xAF")},          // overlong
      {"\xE2\x82"
       "A",
       r + L"A", e("\xE2\x82") + L"A"},                // truncated sequence keeps the next byte
      {"\xED\xA0\x80", r + r + r, e("\xED\xA0\x80")},  // encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r, e("\xF4\x90\x80\x80")},  // beyond U+10FFFF
      {"\x80\x80", r + r, e("\x80\x80")},                          // stray continuation bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const std::wstring wide = FromUtf8(c.bytes);
    EXPECT_EQ(wide, sizeof(wchar_t) == 2 ? c.windows : c.escaped);
    if (sizeof(wchar_t) == 4) {
      EXPECT_EQ(ToUtf8(wide), c.bytes);  // the exact bytes again
    }
    // Text that must be valid (the log, JSON) shows each escape as U+FFFD.
    std::u16string shown;
    for (wchar_t ch : c.escaped) shown += ch >= 0xDC00 && ch <= 0xDCFF ? u'\uFFFD' : char16_t(ch);
    EXPECT_EQ(ToUtf16(FromUtf8(c.bytes)), sizeof(wchar_t) == 2 ? ToUtf16(c.windows) : shown);
    EXPECT_EQ(ToValidUtf8(wide), ToUtf8(sizeof(wchar_t) == 2 ? c.windows : FromUtf16(shown)));
  }
  // Escapes never come from valid text, and other lone surrogates still become U+FFFD.
  EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC7F))), "\xEF\xBF\xBD");
  EXPECT_EQ(FromUtf16(std::u16string(u"x") + static_cast<char16_t>(0xD800) + u"y"),
            L"x" + r + L"y");
  EXPECT_EQ(FromUtf16(std::u16string(1, static_cast<char16_t>(0xDC00))), r);
}

TEST(FsTest, FoldersLinksAndRemoval) {
  n_test::ScratchFolder temp;
  const std::wstring folder = temp.File(L"sub");
  EXPECT_FALSE(IsFolder(folder));
  EXPECT_TRUE(CreateFolder(folder));
  EXPECT_FALSE(CreateFolder(folder));
  EXPECT_TRUE(IsFolder(folder));

  const std::wstring file = folder + kPathSeparator + L"a \u00e9.txt";
  n_test::WriteBytes(file, "content");
  EXPECT_FALSE(IsFolder(file));
  const std::wstring link = temp.File(L"link.txt");
  ASSERT_TRUE(CreateHardLink(link, file));
  EXPECT_FALSE(CreateHardLink(link, file));  // the link's name is taken
  EXPECT_EQ(n_test::ReadBytes(link), "content");

  EXPECT_FALSE(RemoveFile(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(RemoveFile(link));
  EXPECT_FALSE(RemoveFile(link));
  EXPECT_NE(LastSystemError(), 0u);
  EXPECT_EQ(n_test::ReadBytes(file), "content");
}

TEST(FsTest, ResolvedPathsNameTheSameFileOneWay) {
  n_test::ScratchFolder temp;
  const std::wstring sep(1, kPathSeparator);
  ASSERT_TRUE(CreateFolder(temp.File(L"sub")));
  const std::wstring file = temp.File(L"clip.avi");
  n_test::WriteBytes(file, "RIFF");
  const std::wstring resolved = ResolvedPath(file);
  ASSERT_FALSE(resolved.empty());
  EXPECT_EQ(ResolvedPath(temp.File(L"sub") + sep + L".." + sep + L"clip.avi"), resolved);
  EXPECT_EQ(ResolvedPath(temp.File(L".") + sep + L"clip.avi"), resolved);
  EXPECT_EQ(ResolvedPath(temp.File(L"missing.avi")), L"");
  EXPECT_EQ(resolved.substr(resolved.size() - 9), sep + L"clip.avi");
}

TEST(FsTest, RenamesAndCopiesNeverTakeAnotherFilesNameUnasked) {
  n_test::ScratchFolder temp;
  const std::wstring a = temp.File(L"a.264"), b = temp.File(L"b.264"), c = temp.File(L"c.264");
  n_test::WriteBytes(a, "new");
  n_test::WriteBytes(b, "old");
  EXPECT_FALSE(RenameToNew(a, b));
  EXPECT_FALSE(CopyToNew(a, b));
  EXPECT_EQ(n_test::ReadBytes(b), "old");  // a refused copy leaves the taken name alone
  EXPECT_TRUE(CopyToNew(a, c));
  EXPECT_EQ(n_test::ReadBytes(c), "new");
  EXPECT_FALSE(CopyToNew(temp.File(L"missing"), temp.File(L"d.264")));
  EXPECT_EQ(temp.Entries().size(), 3u);
  EXPECT_TRUE(RenameOver(c, b));
  EXPECT_EQ(n_test::ReadBytes(b), "new");
  EXPECT_TRUE(RenameToNew(b, c));
  EXPECT_EQ(n_test::ReadBytes(c), "new");
  EXPECT_EQ(temp.Entries().size(), 2u);
  const std::wstring user = UserTempFolder();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(user.back(), kPathSeparator);
  EXPECT_TRUE(IsFolder(user));
  EXPECT_NE(CurrentProcessId(), 0u);
}

TEST(FsTest, ClockAndSleep) {
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const auto start = std::chrono::steady_clock::now();
  SleepMilliseconds(50);
  const auto slept = std::chrono::steady_clock::now() - start;
  const std::int64_t now = CurrentTime();
  EXPECT_GE(slept, std::chrono::milliseconds(45));
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 5);
}

TEST(FsTest, OpenExclusiveForWriteEmptiesTheFile) {
  n_test::ScratchFolder temp;
  const std::wstring path = temp.File(L"log.txt");
  n_test::WriteBytes(path, "old contents");
  std::FILE* stream = OpenExclusiveForWrite(path);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(n_test::ReadBytes(path), "");
  std::fputs("a\nb", stream);
  std::fclose(stream);
  EXPECT_EQ(n_test::ReadBytes(path), "a\nb");  // binary: no newline conversion
  EXPECT_EQ(OpenExclusiveForWrite(L""), nullptr);
  EXPECT_EQ(OpenExclusiveForWrite(temp.File(L"missing") + kPathSeparator + L"x"), nullptr);
}

}  // namespace
}  // namespace n_pov::n_system
