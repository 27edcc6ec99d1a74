/*
 * Tests the text and drawing helpers of the task queue list. They cover the status and details
 * strings built from a Task, time formatting, bounded copying into a character buffer, column
 * widths, row colours and when a click browses. Sample sets every field of a task, so each case
 * shows which fields a state leaves out.
 */
#include "ui/queue_list.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

// StatusText indexes this array by state value, so kPending through kError must meet these five
// names in this order for the expected strings to hold.
const wchar_t* const kStates[5] = {L"pending", L"paused", L"processing", L"done", L"error"};

// Formats a time as T followed by its number, so the expected details do not depend on the clock
// or the time zone.
std::wstring FakeTime(std::int64_t t) { return L"T" + std::to_wstring(t); }

Task Sample(std::uint8_t state) {
  Task t;
  t.sourcePath = L"D:\\v\\clip.avi";
  t.resultPath = L"D:\\v\\clip_normal.mp4";
  t.statusText = L"Encoding video, pass 1/2\nframe 12";
  t.state = static_cast<TaskState>(state);  // 7 included: a state no task has
  t.progress = 37;
  t.startTime = 100;
  t.finishTime = 200;
  return t;
}

TEST(QueueList, StatusShowsProgressOnlyForStartedUnfinishedOrFailedTasks) {
  struct t_Case {
    std::uint8_t state;
    const wchar_t* expected;
  } cases[] = {
      {kPending, L"pending"}, {kPaused, L"paused ( 37% )"}, {kProcessing, L"processing ( 37% )"},
      {kDone, L"done"},       {kError, L"error ( 37% )"},
  };
  // Progress is appended as " ( 37% )" for paused, processing and error tasks. Pending and done
  // tasks show the bare name.
  for (const t_Case& c : cases) EXPECT_EQ(StatusText(Sample(c.state), kStates), c.expected);
  EXPECT_EQ(StatusText(Sample(7), kStates), L"") << "an unknown state shows nothing";
}

TEST(QueueList, DetailsFollowTheTaskState) {
  t_DetailLabels l{L"Source:  \t", L"Result:  \t", L"Started: \t",
                   L"Finished:\t", L"Stage:   \t", L"Error:   \t"};
  // Pending shows only the quoted source. Processing and paused add the start time and the stage,
  // and a multi-line statusText is copied verbatim. Done adds the result, start and finish. Error
  // adds start and finish, then the status text as the error.
  EXPECT_EQ(DetailsText(Sample(kPending), l, FakeTime), L"Source:  \t\"D:\\v\\clip.avi\"");
  EXPECT_EQ(DetailsText(Sample(kProcessing), l, FakeTime),
            L"Source:  \t\"D:\\v\\clip.avi\"\nStarted: \tT100\nStage:   \tEncoding video, pass "
            L"1/2\nframe 12");
  EXPECT_EQ(DetailsText(Sample(kPaused), l, FakeTime),
            DetailsText(Sample(kProcessing), l, FakeTime));
  EXPECT_EQ(DetailsText(Sample(kDone), l, FakeTime),
            L"Source:  \t\"D:\\v\\clip.avi\"\nResult:  \t\"D:\\v\\clip_normal.mp4\"\nStarted: "
            L"\tT100\nFinished:\tT200");
  Task failed = Sample(kError);
  failed.statusText = L"audio encoder failed (1)";
  EXPECT_EQ(DetailsText(failed, l, FakeTime),
            L"Source:  \t\"D:\\v\\clip.avi\"\nStarted: \tT100\nFinished:\tT200\nError:   \taudio "
            L"encoder failed (1)");
}

TEST(QueueList, FormatTimeWritesYearMonthDayAndTime) {
  std::wstring s = FormatTime(1451174400);  // late December 2015 in every time zone
  ASSERT_GE(s.size(), 11u);
  // Only the date prefix up to the tens digit of the day is checked, because the day itself
  // depends on the zone. Index 10 is the space after the ten-character date.
  EXPECT_TRUE(s.rfind(L"2015.12.2", 0) == 0) << std::string(s.begin(), s.end());
  EXPECT_EQ(s[10], L' ');
}

TEST(QueueList, CopyToBufferTruncatesAndAlwaysTerminates) {
  wchar_t buffer[6];
  // The buffer has room for six characters, so five are copied and the sixth holds the terminator.
  CopyToBuffer(L"abcdefgh", buffer, 6);
  EXPECT_STREQ(buffer, L"abcde");
  CopyToBuffer(L"ab", buffer, 6);
  EXPECT_STREQ(buffer, L"ab");
  buffer[0] = L'x';
  CopyToBuffer(L"ab", buffer, 0);  // no room at all: untouched
  EXPECT_EQ(buffer[0], L'x');
}

TEST(QueueList, ColumnsShareTheListWidth) {
  // Status takes 32% of 544 (174.08, truncated to 174) and number takes 9% (48.96, truncated to
  // 48). The file column gets what remains after the 17 reserved, so the parts add back to 544.
  t_ColumnWidths w = QueueColumnWidths(544, 17);
  EXPECT_EQ(w.status, 174);  // 32 % of 544, truncated
  EXPECT_EQ(w.number, 48);   // 9 %
  EXPECT_EQ(w.file, 544 - 174 - 48 - 17);
  EXPECT_EQ(w.file + w.status + w.number + 17, 544);
}

TEST(QueueList, RowsAlternateWhiteAndLightGrey) {
  // Only the parity of the row index matters: even rows are white and odd rows light grey.
  EXPECT_EQ(RowBackground(0), 0xFFFFFFu);
  EXPECT_EQ(RowBackground(1), 0xF0F0F0u);
  EXPECT_EQ(RowBackground(2), 0xFFFFFFu);
  EXPECT_EQ(RowBackground(7), 0xF0F0F0u);
}

TEST(QueueList, OnlyAClickBesideTheRowsOfAnEmptyListBrowses) {
  // Only a miss (-1) on a list with no rows opens browsing.
  EXPECT_TRUE(ClickOpensBrowse(-1, 0));
  EXPECT_FALSE(ClickOpensBrowse(-1, 3)) << "beside the rows of a filled list";
  EXPECT_FALSE(ClickOpensBrowse(0, 3)) << "on a row";
}
}  // namespace
}  // namespace n_pov
