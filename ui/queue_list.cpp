/*
 * Turns a task into what the queue list shows: column widths from the client width, alternating
 * row colours, the status cell, and the multi-line text of the info tip. DetailsText gets its time
 * formatter as a parameter, and FormatTime is one function of that type. CopyToBuffer puts any of
 * these strings into a fixed buffer supplied by the caller.
 */
#include "ui/queue_list.h"

#include <ctime>
#include <cwchar>

namespace n_pov {

t_ColumnWidths QueueColumnWidths(int clientWidth, int scrollBarWidth) {
  t_ColumnWidths w;
  // Integer percentages round down. With clientWidth 500 and a 17-pixel scroll bar, status is 160
  // and number 45, so file gets 500 - 45 - 160 - 17 = 278 and the columns fill the width exactly.
  w.status = 32 * clientWidth / 100;
  w.number = 9 * clientWidth / 100;
  w.file = clientWidth - w.number - w.status - scrollBarWidth;
  return w;
}

// The grey has three equal bytes, so the value reads the same in COLORREF byte order.
std::uint32_t RowBackground(std::size_t row) { return (row & 1) ? 0xF0F0F0u : 0xFFFFFFu; }

bool ClickOpensBrowse(int clickedItem, int taskCount) {
  // An item index of -1 means the click hit no row.
  return clickedItem == -1 && taskCount == 0;
}

std::wstring StatusText(const Task& task, const wchar_t* const stateNames[5]) {
  // Only five names exist, so a state past kError gives an empty text instead of reading beyond
  // the table.
  if (task.state > kError) return std::wstring();
  std::wstring text = stateNames[task.state];
  if (task.state == kPaused || task.state == kProcessing || task.state == kError) {
    text += L" ( " + std::to_wstring(task.progress) + L"% )";
  }
  return text;
}

std::wstring DetailsText(const Task& task, const t_DetailLabels& labels,
                         t_TimeFormatter formatTime) {
  // Each label ends in a tab, so every value starts at the same tab stop after its label.
  std::wstring text = labels.source + L"\"" + task.sourcePath + L"\"";
  switch (task.state) {
    case kPaused:
    case kProcessing:
      text += L"\n" + labels.started + formatTime(task.startTime) + L"\n" + labels.stage +
              task.statusText;
      break;
    case kDone:
      text += L"\n" + labels.result + L"\"" + task.resultPath + L"\"" + L"\n" + labels.started +
              formatTime(task.startTime) + L"\n" + labels.finished + formatTime(task.finishTime);
      break;
    case kError:
      text += L"\n" + labels.started + formatTime(task.startTime) + L"\n" + labels.finished +
              formatTime(task.finishTime) + L"\n" + labels.error + task.statusText;
      break;
    default: break;
  }
  return text;
}

std::wstring FormatTime(std::int64_t t) {
  std::time_t seconds = static_cast<std::time_t>(t);
  const std::tm* local = std::localtime(&seconds);  // one UI thread: the shared buffer is safe
  // localtime gives null for a time it cannot represent, and the text is then empty.
  if (local == nullptr) return std::wstring();
  wchar_t buffer[128];
  // wcsftime returns 0 when the text and its terminator do not fit in 128 characters, so too long
  // a result comes out empty rather than cut.
  std::size_t n = std::wcsftime(buffer, 128, L"%Y.%m.%d %X", local);
  return std::wstring(buffer, n);
}

void CopyToBuffer(const std::wstring& text, wchar_t* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  // One slot is kept for the terminator. Capacity 5 with an 8-character text copies 4 characters
  // and writes the NUL at index 4.
  std::size_t n = text.size() < static_cast<std::size_t>(capacity - 1) ? text.size() : capacity - 1;
  text.copy(buffer, n);
  buffer[n] = L'\0';
}

}  // namespace n_pov
