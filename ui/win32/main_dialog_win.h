// The main window: dialog 102 around the task queue. It owns the window's parts (the list,
// the preset boxes and their tooltip, the taskbar button, the menus, the sources), routes the
// dialog's messages to them and keeps them in step with the queue. It is the drop target
// itself. One object per run, owned by the entry routine.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "app/configuration.h"
#include "engine/task_queue.h"
#include "ui/win32/after_queue_win.h"
#include "ui/win32/display_win.h"
#include "ui/win32/preset_boxes_win.h"
#include "ui/win32/preset_tooltip_win.h"
#include "ui/win32/queue_list_win.h"
#include "ui/win32/reorder_win.h"
#include "ui/win32/source_intake_win.h"
#include "ui/win32/system_menu_win.h"
#include "ui/win32/task_menu_win.h"
#include "ui/win32/taskbar_win.h"

namespace n_pov {

class MainDialog : public IDropTarget {
 public:
  MainDialog(Configuration& configuration, const DisplayMetrics& display);
  virtual ~MainDialog();
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  static INT_PTR CALLBACK InitialProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // IDropTarget
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  static INT_PTR CALLBACK MemberProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void SetResult(LRESULT result);

  // Life of the window
  void Initialise(HWND window);
  void TakeMessages(HWND window);
  void FindControls();
  void SetIcons();
  void CenterOnCursor();
  void RegisterAsDropTarget();
  void OnDestroy();
  BOOL OnEndSession();
  bool ConfirmAbort();

  // Messages
  INT_PTR OnNotify(NMHDR* header);
  INT_PTR OnNcHitTest();
  void OnLeftButtonUp(int x, int y);
  void OnInitMenuPopup(HMENU menu);
  void OnListRequest(const t_QueueList::t_Request& request);

  // The queue's run
  void OnTimer();
  void StartRun();
  void EndRun();
  void TogglePause();
  void ShowTaskProgress(int task);
  void UpdateCaption();

  // Commands
  void OnCommand(UINT code, UINT id, HWND control);
  void OnMenuCommand(UINT id);
  void OnDoubleClick(int item);
  void TogglePreset(int index, HWND box);
  void RemoveTasks(int first, int last);

  LONG referenceCount_ = 1;
  HWND window_ = nullptr;
  Configuration& configuration_;
  const DisplayMetrics display_;
  // Declared first of the parts, so destroyed last: it aborts an active task and stops its
  // tools once the window's parts are gone.
  TaskQueue queue_;
  t_QueueList list_;
  PresetTooltip tooltip_;
  t_PresetBoxes presetBoxes_;
  t_SourceIntake sources_;
  t_RowReorder reorder_;
  t_TaskMenu taskMenu_;
  t_SystemMenu systemMenu_;
  t_Taskbar taskbar_;
  t_AfterQueue afterQueue_;
  IDropTargetHelper* dropHelper_ = nullptr;
  std::wstring captionText_;
  HWND loggingBox_ = nullptr, addButton_ = nullptr, pauseButton_ = nullptr;
  bool queueRunning_ = false;
};

}  // namespace n_pov
