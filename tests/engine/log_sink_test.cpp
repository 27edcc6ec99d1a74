// The task log: exact bytes on disk, the stamp, and what a closed sink does.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <regex>
#include <string>

#include "engine/log_sink.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

using n_test::ReadBytes;
using n_test::t_ScratchFolder;
using n_test::WriteBytes;

// The file's bytes decoded as UTF-16LE into a narrow string, for texts that are ASCII.
std::string AsciiOfUtf16(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0') << "at byte " << i;
    text.push_back(bytes[i]);
  }
  return text;
}

TEST(FormatTextTest, PercentSUAndLiteralPercent) {
  struct t_Case {
    std::wstring expected, actual;
  };
  const std::wstring tool = L"x264-8.exe";
  const t_Case cases[] = {
      {L"plain\r\n", FormatText(L"plain\r\n", {})},
      {L"task failed: cannot launch, error #7\r\n",
       FormatText(L"task failed: %s, error #%u\r\n", {L"cannot launch", 7u})},
      {L"x264-8.exe 4294967295 100%", FormatText(L"%s %u 100%%", {tool, 4294967295u})},
      {L"[] 0", FormatText(L"[%s] %u", {L"", 0})},
      {L"a  b", FormatText(L"a %s b", {})},  // a missing argument prints nothing
      {L"%d %", FormatText(L"%d %", {5u})},  // anything but %s, %u, %% stays literal
  };
  for (const t_Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(LogSinkTest, BytesAreUtf16LeWithoutMarkAndStartWithTheStamp) {
  t_ScratchFolder temp;
  const std::wstring path = temp.File(L"clip_normal.log.txt");
  const std::time_t before = std::time(nullptr);
  {
    LogSink sink;
    ASSERT_TRUE(OpenLog(sink, path));
    EXPECT_TRUE(sink.IsOpen());
    sink.Stamp();
    sink.Write(L"starting new task: %s\r\n", L"normal");
    sink.Write(L"\tline %u\nbare LF\r\n", 2u);
    sink.Write(L"done with cleanup\r\n");
    CloseLog(sink);
    EXPECT_FALSE(sink.IsOpen());
  }
  const std::time_t after = std::time(nullptr);
  const std::string bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_TRUE(bytes[0] >= '0' && bytes[0] <= '9');
  EXPECT_EQ(bytes[1], '\0');
  const std::string text = AsciiOfUtf16(bytes);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      text, match,
      std::regex("(\\d{4})\\.(\\d{2})\\.(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) "
                 "starting new task: normal\r\n\tline 2\nbare LF\r\ndone with cleanup\r\n")))
      << text;
  // The stamp is the local time of the write.
  std::tm stamped{};
  stamped.tm_year = std::stoi(match[1]) - 1900;
  stamped.tm_mon = std::stoi(match[2]) - 1;
  stamped.tm_mday = std::stoi(match[3]);
  stamped.tm_hour = std::stoi(match[4]);
  stamped.tm_min = std::stoi(match[5]);
  stamped.tm_sec = std::stoi(match[6]);
  stamped.tm_isdst = -1;
  const std::time_t when = std::mktime(&stamped);
  EXPECT_GE(when, before);
  EXPECT_LE(when, after);
}

TEST(LogSinkTest, NonBmpCharactersBecomeSurrogatePairs) {
  t_ScratchFolder temp;
  const std::wstring path = temp.File(L"pair.log.txt");
  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, path));
  const std::wstring text = L"\u00e9" + n_system::FromUtf16(u"\U0001F600") + L"\u20ac";
  sink.Write(L"%s", text);
  CloseLog(sink);
  EXPECT_EQ(ReadBytes(path), std::string("\xE9\x00\x3D\xD8\x00\xDE\xAC\x20", 8));
}

TEST(LogSinkTest, ClosedSinkWritesNothing) {
  t_ScratchFolder temp;
  const std::wstring path = temp.File(L"closed.log.txt");
  LogSink never;
  never.Stamp();
  never.Write(L"%s\r\n", L"lost");
  EXPECT_FALSE(never.IsOpen());
  CloseLog(never);  // closing a closed sink is harmless

  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, path));
  sink.Write(L"kept\r\n");
  CloseLog(sink);
  sink.Stamp();
  sink.Write(L"after close\r\n");
  EXPECT_EQ(AsciiOfUtf16(ReadBytes(path)), "kept\r\n");
}

TEST(LogSinkTest, AnExistingLogIsEmptiedAndRewritten) {
  t_ScratchFolder temp;
  const std::wstring path = temp.File(L"again.log.txt");
  WriteBytes(path, std::string(1000, 'x'));
  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, path));
  sink.Write(L"new");
  CloseLog(sink);
  EXPECT_EQ(ReadBytes(path), std::string("n\0e\0w\0", 6));
}

TEST(LogSinkTest, FailedOpenLeavesTheSinkClosed) {
  t_ScratchFolder temp;
  const std::wstring first = temp.File(L"first.log.txt");
  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, first));
  sink.Write(L"first");
  // A new task whose log cannot open runs with a closed sink; the old file is finished.
  EXPECT_FALSE(OpenLog(sink, temp.File(L"missing") + n_system::kPathSeparator + L"x.log.txt"));
  EXPECT_FALSE(sink.IsOpen());
  sink.Write(L"lost");
  EXPECT_EQ(ReadBytes(first), std::string("f\0i\0r\0s\0t\0", 10));
  EXPECT_FALSE(OpenLog(sink, L""));
  EXPECT_FALSE(sink.IsOpen());
}

// A log that cannot be opened or written is noted with the system's reason, for the task to
// report; the next log starts clean.
TEST(LogSinkTest, FailuresAreNotedUntilTheNextLog) {
  t_ScratchFolder temp;
  LogSink sink;
  EXPECT_FALSE(OpenLog(sink, temp.File(L"missing") + n_system::kPathSeparator + L"x.log.txt"));
  EXPECT_TRUE(sink.Failed());
  EXPECT_NE(sink.FailureCode(), 0u);
  ASSERT_TRUE(OpenLog(sink, temp.File(L"fine.log.txt")));
  sink.Write(L"fine");
  CloseLog(sink);
  EXPECT_FALSE(sink.Failed());
  EXPECT_FALSE(OpenLog(sink, L""));  // no log asked for: nothing to report
  EXPECT_FALSE(sink.Failed());

  if (std::wstring(n_system::kNullDevice) != L"/dev/null") return;
  // A full disk: every write fails, and the first failure's reason is kept.
  ASSERT_TRUE(OpenLog(sink, L"/dev/full"));
  sink.Write(L"lost\r\n");
  EXPECT_TRUE(sink.Failed());
  EXPECT_EQ(sink.FailureCode(), static_cast<std::uint32_t>(ENOSPC));
  sink.Write(L"lost too\r\n");
  CloseLog(sink);
  EXPECT_EQ(sink.FailureCode(), static_cast<std::uint32_t>(ENOSPC));
  sink.ClearFailure();
  EXPECT_FALSE(sink.Failed());
}

TEST(LogSinkTest, ReopeningSwitchesFiles) {
  t_ScratchFolder temp;
  const std::wstring a = temp.File(L"a.log.txt"), b = temp.File(L"b.log.txt");
  LogSink sink;
  ASSERT_TRUE(OpenLog(sink, a));
  sink.Write(L"A");
  ASSERT_TRUE(OpenLog(sink, b));
  sink.Write(L"B");
  CloseLog(sink);
  EXPECT_EQ(ReadBytes(a), std::string("A\0", 2));
  EXPECT_EQ(ReadBytes(b), std::string("B\0", 2));
}

}  // namespace
}  // namespace n_pov
