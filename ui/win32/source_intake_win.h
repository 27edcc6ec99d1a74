// Adding sources: dropped files and folders, the file-open dialog and the command line. Each
// source becomes one task per ticked preset, each task a row of the list.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "app/configuration.h"
#include "engine/task_queue.h"
#include "ui/win32/preset_boxes_win.h"
#include "ui/win32/queue_list_win.h"

namespace n_pov {

class t_SourceIntake {
 public:
  t_SourceIntake(TaskQueue& queue, t_QueueList& list, const std::vector<Preset>& presets,
                 const t_PresetBoxes& boxes)
      : queue_(queue), list_(list), presets_(presets), boxes_(boxes) {}
  t_SourceIntake(const t_SourceIntake&) = delete;
  t_SourceIntake& operator=(const t_SourceIntake&) = delete;

  // Sources are taken only while a preset is ticked.
  bool Accepting() const { return boxes_.AnyChecked(); }

  void Browse(HWND dialog);
  void AddCommandLine();
  void AddDropped(IDataObject* data);
  // The text and image the drag shows over the window.
  void DescribeDrop(IDataObject* data) const;

 private:
  static bool PrepareOpenDialog(IFileOpenDialog* dialog);
  void AddChosen(IShellItemArray* items, DWORD count);
  void AddPath(const std::wstring& path);
  void AddFile(const std::wstring& path);

  TaskQueue& queue_;
  t_QueueList& list_;
  const std::vector<Preset>& presets_;
  const t_PresetBoxes& boxes_;
};

}  // namespace n_pov
