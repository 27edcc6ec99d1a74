// The queue list: a virtual-text list view whose row i always shows task i. It answers the
// list's questions about texts and colours itself; what the user asks for in it goes back to
// the dialog as a request.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "engine/task_queue.h"

namespace n_pov {

class t_QueueList {
 public:
  explicit t_QueueList(const TaskQueue& queue) : queue_(queue) {}
  t_QueueList(const t_QueueList&) = delete;
  t_QueueList& operator=(const t_QueueList&) = delete;

  // The list's notifications are answered from here on.
  void Attach(HWND listView) { window_ = listView; }
  // Styles, theme, a header that cannot be resized, and the columns.
  void SetUp();
  HWND Window() const { return window_; }

  void AppendRow();  // for the task just added at the end of the queue
  void UpdateRow(int index);
  void DeleteRows(int first, int last);  // [first, last), from the end
  void DeleteAllRows();
  void SetRedraw(bool on);
  void Repaint();
  int SelectedTask() const;
  // The row under a point of the list's client area, -1 when none.
  int HitTest(POINT point) const;
  void ShowInsertMark(int index, unsigned flags);
  void HideInsertMark();

  struct t_Request {
    enum class t_Kind { kNone, kBrowse, kDoubleClick, kContextMenu, kRemoveSelected, kBeginDrag };
    t_Kind kind = t_Kind::kNone;
    int item = -1;
    POINT at = {0, 0};  // screen position of a context menu
  };
  // The list's notifications; returns the message result (0 when not handled or when the
  // notification is a request).
  LRESULT OnNotify(NMHDR* header, t_Request& request) const;

 private:
  void InsertColumns();
  void FillCell(LVITEMW& item) const;
  void FillInfoTip(NMLVGETINFOTIPW& tip) const;
  static LRESULT PaintStripes(NMLVCUSTOMDRAW& draw);
  static void FillEmptyMarkup(NMLVEMPTYMARKUP& markup);
  t_Request RequestFromClick(const NMHDR& header) const;
  t_Request RequestFromKey(WORD key) const;

  const TaskQueue& queue_;
  HWND window_ = nullptr;
};

}  // namespace n_pov
