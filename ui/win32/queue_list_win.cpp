/*
 * Drives the queue's list view with callback text: rows hold no strings, and each cell's file,
 * status or number is asked from the queue when drawn. OnNotify answers cell text, info tips, row
 * backgrounds and the empty-list text, and turns clicks, drag starts and keys into a t_Request for
 * the dialog to carry out. Row indexes equal task indexes, so rows must be added and removed in
 * step with the queue.
 */
#include "ui/win32/queue_list_win.h"

#include <uxtheme.h>

#include <string>

#include "resources/resource_ids.h"
#include "ui/queue_list.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

namespace {

// Built once on first use and kept for the program's life.
const t_DetailLabels& Labels() {
  static const t_DetailLabels labels{UiString(IDS_TIP_SOURCE),  UiString(IDS_TIP_RESULT),
                                     UiString(IDS_TIP_STARTED), UiString(IDS_TIP_FINISHED),
                                     UiString(IDS_TIP_STAGE),   UiString(IDS_TIP_ERROR)};
  return labels;
}

}  // namespace

void t_QueueList::SetUp() {
  const DWORD styles =
      LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER;
  SendMessageW(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
  SetWindowTheme(window_, L"Explorer", nullptr);
  HWND header = ListView_GetHeader(window_);
  // HDS_NOSIZING stops the user from dragging column widths.
  SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) | HDS_NOSIZING);
  InsertColumns();
}

void t_QueueList::InsertColumns() {
  RECT client;
  GetClientRect(window_, &client);
  t_ColumnWidths widths =
      QueueColumnWidths(client.right - client.left, GetSystemMetrics(SM_CXVSCROLL));
  const struct {
    int width;
    UINT text;
  } columns[kQueueColumnCount] = {{widths.file, IDS_COLUMN_FILE},
                                  {widths.status, IDS_COLUMN_STATUS},
                                  {widths.number, IDS_COLUMN_NUMBER}};
  for (int i = 0; i < kQueueColumnCount; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = columns[i].width;
    column.pszText = const_cast<wchar_t*>(UiText(columns[i].text));
    SendMessageW(window_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  // Columns are inserted as file, status and number, and that insertion order fixes the sub-item
  // index FillCell reads as t_QueueColumn. Only the display order puts the number first.
  int order[kQueueColumnCount] = {static_cast<int>(t_QueueColumn::kNumber),
                                  static_cast<int>(t_QueueColumn::kFile),
                                  static_cast<int>(t_QueueColumn::kStatus)};
  SendMessageW(window_, LVM_SETCOLUMNORDERARRAY, kQueueColumnCount,
               reinterpret_cast<LPARAM>(order));
}

void t_QueueList::AppendRow() {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  // Called after the queue has grown, so the new row takes the last task's index.
  item.iItem = queue_.TaskCount() - 1;
  item.pszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void t_QueueList::UpdateRow(int index) { ListView_Update(window_, index); }

void t_QueueList::DeleteRows(int first, int last) {
  // Rows are deleted from the end, so earlier indexes do not shift; last is exclusive. For
  // example, first 2 and last 5 delete rows 4, 3 and 2.
  for (int i = last - 1; i >= first; --i) SendMessageW(window_, LVM_DELETEITEM, i, 0);
}

void t_QueueList::DeleteAllRows() { ListView_DeleteAllItems(window_); }

void t_QueueList::SetRedraw(bool on) { SendMessageW(window_, WM_SETREDRAW, on ? TRUE : FALSE, 0); }

void t_QueueList::Repaint() { InvalidateRect(window_, nullptr, TRUE); }

int t_QueueList::SelectedTask() const {
  // A start of -1 searches from the top; the result is -1 when nothing is selected.
  return static_cast<int>(
      SendMessageW(window_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int t_QueueList::HitTest(POINT point) const {
  LVHITTESTINFO hit = {};
  hit.pt = point;
  // The result is the hit row, or -1 when the point is on no row.
  hit.iItem = -1;
  return static_cast<int>(SendMessageW(window_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void t_QueueList::ShowInsertMark(int index, unsigned flags) {
  LVINSERTMARK mark = {sizeof mark, flags, index, 0};
  SendMessageW(window_, LVM_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
}

void t_QueueList::HideInsertMark() { ShowInsertMark(-1, 0); }

LRESULT t_QueueList::OnNotify(NMHDR* header, t_Request& request) const {
  if (header->hwndFrom != window_) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: FillCell(reinterpret_cast<NMLVDISPINFOW*>(header)->item); return 0;
    case LVN_GETINFOTIPW: FillInfoTip(*reinterpret_cast<NMLVGETINFOTIPW*>(header)); return 1;
    case NM_CUSTOMDRAW: return PaintStripes(*reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    // Returning 1 makes the list show the markup when it has no rows.
    case LVN_GETEMPTYMARKUP: FillEmptyMarkup(*reinterpret_cast<NMLVEMPTYMARKUP*>(header)); return 1;
    case LVN_KEYDOWN:
      request = RequestFromKey(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
      return 0;
    // Other codes are checked as clicks or drag starts; codes that are neither leave the request
    // as it was constructed.
    default: request = RequestFromClick(*header); return 0;
  }
}

void t_QueueList::FillCell(LVITEMW& item) const {
  // An index outside the queue, or a request without LIVF_TEXT, leaves the buffer untouched.
  if (!queue_.IsValidIndex(item.iItem) || !(item.mask & LVIF_TEXT)) return;
  const Task& task = queue_.TaskAt(item.iItem);
  switch (static_cast<t_QueueColumn>(item.iSubItem)) {
    case t_QueueColumn::kFile: CopyToBuffer(task.outputName, item.pszText, item.cchTextMax); break;
    case t_QueueColumn::kStatus:
      CopyToBuffer(StatusText(task, queue_.Texts().stateNames), item.pszText, item.cchTextMax);
      break;
    case t_QueueColumn::kNumber:
      // Numbers are 1-based: row 0 shows "1".
      CopyToBuffer(std::to_wstring(item.iItem + 1), item.pszText, item.cchTextMax);
      break;
    default: break;
  }
}

void t_QueueList::FillInfoTip(NMLVGETINFOTIPW& tip) const {
  if (queue_.IsValidIndex(tip.iItem)) {
    CopyToBuffer(DetailsText(queue_.TaskAt(tip.iItem), Labels(), &FormatTime), tip.pszText,
                 tip.cchTextMax);
  }
}

LRESULT t_QueueList::PaintStripes(NMLVCUSTOMDRAW& draw) {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    // The background is chosen by row index; the reply asks for the per-cell stages too.
    draw.clrTextBk = RowBackground(draw.nmcd.dwItemSpec);
    return CDRF_NOTIFYSUBITEMDRAW;
  }
  return CDRF_SKIPPOSTPAINT;
}

void t_QueueList::FillEmptyMarkup(NMLVEMPTYMARKUP& markup) {
  markup.dwFlags = EMF_CENTERED;
  CopyToBuffer(UiString(IDS_EMPTY_LIST), markup.szMarkup, L_MAX_URL_LENGTH);
}

t_QueueList::t_Request t_QueueList::RequestFromClick(const NMHDR& header) const {
  t_Request request;
  switch (header.code) {
    case NM_CLICK:
      if (ClickOpensBrowse(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem,
                           queue_.TaskCount())) {
        request.kind = t_Request::t_Kind::kBrowse;
      }
      break;
    case NM_DBLCLK:
      request.kind = t_Request::t_Kind::kDoubleClick;
      request.item = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
      break;
    case NM_RCLICK:
      request.kind = t_Request::t_Kind::kContextMenu;
      request.item = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
      // The cursor position, in screen coordinates, is where the context menu opens.
      GetCursorPos(&request.at);
      break;
    case LVN_BEGINDRAG:
      request.kind = t_Request::t_Kind::kBeginDrag;
      // A drag start carries an NMLISTVIEW rather than an NMITEMACTIVATE, so the item is read from
      // that type.
      request.item = reinterpret_cast<const NMLISTVIEW&>(header).iItem;
      break;
    default: break;
  }
  return request;
}

t_QueueList::t_Request t_QueueList::RequestFromKey(WORD key) const {
  t_Request request;
  if (key == VK_DELETE) {
    request.kind = t_Request::t_Kind::kRemoveSelected;
  } else if (key == VK_APPS) {
    const int selected = SelectedTask();
    if (queue_.IsValidIndex(selected)) {
      // The keyboard's menu opens at the selected row's lower left corner.
      RECT r = {};
      // LVM_GETITEMRECT reads from left which rectangle to return, so LVIR_BOUNDS is set before
      // the call.
      r.left = LVIR_BOUNDS;
      SendMessageW(window_, LVM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&r));
      request.kind = t_Request::t_Kind::kContextMenu;
      request.item = selected;
      request.at = {r.left, r.bottom};
      // The menu takes screen coordinates, so the client corner is converted.
      ClientToScreen(window_, &request.at);
    }
  }
  return request;
}

}  // namespace n_pov
