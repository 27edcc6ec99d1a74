// The queue list: a virtual-text list view whose row i always shows task i.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>
#include <uxtheme.h>

#include "resources/resource_ids.h"
#include "ui/layout.h"
#include "ui/task_texts.h"

namespace n_pov {

namespace {

const DetailLabels& Labels() {
  static const DetailLabels labels{UiString(IDS_TIP_SOURCE),  UiString(IDS_TIP_RESULT),
                                   UiString(IDS_TIP_STARTED), UiString(IDS_TIP_FINISHED),
                                   UiString(IDS_TIP_STAGE),   UiString(IDS_TIP_ERROR)};
  return labels;
}

}  // namespace

void MainDialog::SetUpList() {
  const DWORD styles =
      LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER;
  SendMessageW(listView_, LVM_SETEXTENDEDLISTVIEWSTYLE, styles, styles);
  SetWindowTheme(listView_, L"Explorer", nullptr);
  HWND header = ListView_GetHeader(listView_);
  SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) | HDS_NOSIZING);

  RECT client;
  GetClientRect(listView_, &client);
  ColumnWidths widths =
      QueueColumnWidths(client.right - client.left, GetSystemMetrics(SM_CXVSCROLL));
  const struct {
    int width;
    UINT text;
  } columns[] = {{widths.file, IDS_COLUMN_FILE},
                 {widths.status, IDS_COLUMN_STATUS},
                 {widths.number, IDS_COLUMN_NUMBER}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = columns[i].width;
    column.pszText = const_cast<wchar_t*>(UiText(columns[i].text));
    SendMessageW(listView_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  int order[3] = {2, 0, 1};
  SendMessageW(listView_, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
}

void MainDialog::AppendRow() {
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = queue_.TaskCount() - 1;
  item.pszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(listView_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

int MainDialog::SelectedTask() const {
  return static_cast<int>(
      SendMessageW(listView_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

LRESULT MainDialog::OnListNotify(NMHDR* header) {
  if (header->hwndFrom != listView_) return 0;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      if (!queue_.IsValidIndex(item.iItem) || !(item.mask & LVIF_TEXT)) return 0;
      const Task& task = queue_.TaskAt(item.iItem);
      switch (item.iSubItem) {
        case 0: CopyToBuffer(task.outputName, item.pszText, item.cchTextMax); break;
        case 1:
          CopyToBuffer(StatusText(task, queue_.Texts().stateNames), item.pszText, item.cchTextMax);
          break;
        case 2: CopyToBuffer(std::to_wstring(item.iItem + 1), item.pszText, item.cchTextMax); break;
        default: break;
      }
      return 0;
    }
    case LVN_GETINFOTIPW: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(header);
      if (queue_.IsValidIndex(tip->iItem)) {
        CopyToBuffer(DetailsText(queue_.TaskAt(tip->iItem), Labels(), &FormatTime), tip->pszText,
                     tip->cchTextMax);
      }
      return 1;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        draw->clrTextBk = (draw->nmcd.dwItemSpec & 1) ? RGB(240, 240, 240) : RGB(255, 255, 255);
        return CDRF_NOTIFYSUBITEMDRAW;
      }
      return CDRF_SKIPPOSTPAINT;
    }
    case LVN_GETEMPTYMARKUP: {
      auto* markup = reinterpret_cast<NMLVEMPTYMARKUP*>(header);
      markup->dwFlags = EMF_CENTERED;
      CopyToBuffer(UiString(IDS_EMPTY_LIST), markup->szMarkup, L_MAX_URL_LENGTH);
      return 1;
    }
    case NM_CLICK:
      if (reinterpret_cast<NMITEMACTIVATE*>(header)->iItem == -1 && queue_.TaskCount() == 0) {
        BrowseForSources();
      }
      return 0;
    case NM_DBLCLK: OnDoubleClick(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem); return 0;
    case NM_RCLICK: {
      POINT cursor;
      GetCursorPos(&cursor);
      ShowContextMenu(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem, cursor.x, cursor.y);
      return 0;
    }
    case LVN_KEYDOWN: {
      WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      if (key == VK_DELETE) {
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_REMOVE, 0), 0);
      } else if (key == VK_APPS) {
        int selected = SelectedTask();
        if (queue_.IsValidIndex(selected)) {
          RECT r = {};
          r.left = LVIR_BOUNDS;
          SendMessageW(listView_, LVM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&r));
          POINT corner = {r.left, r.bottom};
          ClientToScreen(listView_, &corner);
          ShowContextMenu(selected, corner.x, corner.y);
        }
      }
      return 0;
    }
    case LVN_BEGINDRAG: BeginReorder(reinterpret_cast<NMLISTVIEW*>(header)->iItem); return 0;
    default: return 0;
  }
}

void MainDialog::RemoveTasks(int first, int last) {
  if (first >= last) return;
  const int active = queue_.ActiveIndex();
  if (active != -1 && first <= active && active < last) {
    if (!ConfirmAbort()) return;
    // The timer ran while the question was open: abort whatever is active now.
    if (queue_.IsActive()) queue_.Abort();
    queueRunning_ = false;
    afterQueueArmed_ = false;
    EnableWindow(loggingBox_, TRUE);
  }
  // The queue may have changed during the question; never remove past its end.
  if (last > queue_.TaskCount()) last = queue_.TaskCount();
  if (first >= last) {
    UpdateCaption();
    UpdateProgressState();
    return;
  }
  SendMessageW(listView_, WM_SETREDRAW, FALSE, 0);
  for (int i = last - 1; i >= first; --i) SendMessageW(listView_, LVM_DELETEITEM, i, 0);
  queue_.RemoveRange(first, last);
  SendMessageW(listView_, WM_SETREDRAW, TRUE, 0);
  UpdateCaption();
  UpdateProgressState();
}

}  // namespace n_pov
