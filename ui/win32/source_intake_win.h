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

class SourceIntake {
 public:
  SourceIntake(TaskQueue& queue, QueueList& list, const std::vector<Preset>& presets,
               const PresetBoxes& boxes)
      : queue_(queue), list_(list), presets_(presets), boxes_(boxes) {}
  SourceIntake(const SourceIntake&) = delete;
  SourceIntake& operator=(const SourceIntake&) = delete;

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
  QueueList& list_;
  const std::vector<Preset>& presets_;
  const PresetBoxes& boxes_;
};

}  // namespace n_pov
