// The main window: dialog 102 around the task queue, its list, the preset check boxes,
// the taskbar button and the drop target. One object per run, owned by the entry routine.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "app/configuration.h"
#include "engine/task_queue.h"
#include "ui/queue_rules.h"
#include "ui/win32/preset_tooltip.h"

namespace n_pov {

// Screen facts read once at start-up; the window parts size themselves by them.
struct DisplayMetrics {
  int dpiX = 96, dpiY = 96;
  int bigIconWidth = 32, bigIconHeight = 32;
  int smallIconWidth = 16, smallIconHeight = 16;
  std::uint16_t dpiClass = 0;
};
extern DisplayMetrics g_displayMetrics;
extern HINSTANCE g_instance;
void FillDisplayMetrics();

// The interface language's texts of the string table (read in place, so they live as long
// as the program); an empty text when the id is missing.
const wchar_t* UiText(UINT id);
std::wstring UiString(UINT id);  // the same without the stored terminating NUL
// The engine's stage and state names in the interface language.
const DisplayTexts& UiDisplayTexts();

class MainDialog : public IDropTarget {
 public:
  explicit MainDialog(Configuration& configuration);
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

  // Main dialog
  void Initialise(HWND window);
  void CreatePresetBoxes();
  void ApplyPresetLayout();
  void CenterOnCursor(POINT point);
  void UpdateCaption();
  bool ConfirmAbort();
  void TogglePause();
  void OnTimer();
  void TogglePreset(int index, HWND box);
  BOOL OnEndSession();

  // Queue list
  void SetUpList();
  void AppendRow();
  LRESULT OnListNotify(NMHDR* header);
  void RemoveTasks(int first, int last);
  int SelectedTask() const;

  // Taskbar and after-queue actions
  void OnTaskbarButtonCreated();
  void UpdateProgressState();
  void UpdateThumbButton();
  void SetTaskbarProgress(int task);
  void RunAfterQueueAction();

  // Sources
  void AddPath(const std::wstring& path);
  void AddFile(const std::wstring& path);
  void BrowseForSources();
  void AddCommandLineSources();
  void SetDropDescription(IDataObject* data);
  void AddDroppedFiles(IDataObject* data);

  // Menus and commands
  void ShowContextMenu(int index, int x, int y);
  void OnCommand(UINT code, UINT id, HWND control);
  void OnMenuCommand(UINT id);
  void OnInitMenuPopup(HMENU menu);
  void OnDoubleClick(int item);
  void ShellOpen(const std::wstring& path);
  void OpenWith(const std::wstring& path);
  void ShowInFolder(const Task& task);

  // Reordering
  void BeginReorder(int item);
  void TrackReorder(int x, int y);
  void EndReorder();

  // System menu and About box
  void ExtendSystemMenu();
  bool OnSysCommand(WPARAM command);
  void OpenUrl(const std::wstring& address);
  void ShowAbout();

  LONG referenceCount_ = 1;
  HWND window_ = nullptr;
  ITaskbarList3* taskbar_ = nullptr;
  TaskQueue queue_;
  Configuration& configuration_;
  IDropTargetHelper* dropHelper_ = nullptr;
  std::wstring captionText_;
  HWND listView_ = nullptr, loggingBox_ = nullptr, addButton_ = nullptr, pauseButton_ = nullptr;
  PresetTooltip tooltip_;
  std::vector<HWND> presetBoxes_;
  int dragFromIndex_ = -1;
  int dragToIndex_ = -1;
  int menuTaskIndex_ = -1;
  UINT taskbarCreatedMessage_ = 0;
  unsigned checkedPresetCount_ = 0;
  bool stayOnTop_ = false;
  bool dragging_ = false;
  bool afterQueueArmed_ = false;
  AfterQueueAction afterQueueAction_ = AfterQueueAction::kNothing;
  bool queueRunning_ = false;
};

}  // namespace n_pov
