// The queue list: its columns, and what it shows for a task (cell texts, the info tip's details).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/task.h"

namespace n_pov {

// The list's columns in the order they are inserted; the "#" column is shown first.
enum class t_QueueColumn { kFile = 0, kStatus = 1, kNumber = 2 };
constexpr int kQueueColumnCount = 3;

struct t_ColumnWidths {
  int file = 0, status = 0, number = 0;
};
// Status 32 %, "#" 9 %, the file name what is left beside a vertical scroll bar.
t_ColumnWidths QueueColumnWidths(int clientWidth, int scrollBarWidth);

// Rows alternate white and light grey (odd rows) behind the text; COLORREF, 0x00BBGGRR.
std::uint32_t RowBackground(std::size_t row);
// A click beside the rows of an empty list opens the file-open dialog.
bool ClickOpensBrowse(int clickedItem, int taskCount);

// "processing ( 37% )"; pending and done show the state word alone.
std::wstring StatusText(const Task& task, const wchar_t* const stateNames[5]);

struct t_DetailLabels {  // each ends in its own tab, as the string table stores them
  std::wstring source, result, started, finished, stage, error;
};

using t_TimeFormatter = std::wstring (*)(std::int64_t);

// Lines joined by "\n": source, then by state the result, times and stage or error text.
std::wstring DetailsText(const Task& task, const t_DetailLabels& labels,
                         t_TimeFormatter formatTime);

// Seconds since the Unix epoch in local time as "%Y.%m.%d %X".
std::wstring FormatTime(std::int64_t t);

// Copies as much of `text` as fits into a buffer of `capacity` characters, always terminated.
void CopyToBuffer(const std::wstring& text, wchar_t* buffer, int capacity);

}  // namespace n_pov
