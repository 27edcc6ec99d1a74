/*
 * Turns dropped files, files or folders chosen in the open dialog, and command-line arguments into
 * tasks. Every path reaches AddPath, which expands folders through WalkSources, and AddFile adds
 * one task and one list row for each preset that is on. Drops and the dialog are turned away while
 * no preset box is ticked, and each batch turns list redraw off until all its rows are in.
 */
#include "ui/win32/source_intake_win.h"

#include <shellapi.h>
#include <shlobj.h>

#include "engine/source_walk.h"
#include "resources/resource_ids.h"
#include "system/file.h"
#include "system/fs.h"
#include "ui/win32/resources_win.h"

namespace n_pov {

void t_SourceIntake::DescribeDrop(IDataObject* data) const {
  // Registering the same name again returns the same format id, so repeated calls agree.
  UINT format = RegisterClipboardFormatW(L"DropDescription");
  if (format == 0) return;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPDESCRIPTION));
  if (memory == nullptr) return;
  auto* description = static_cast<DROPDESCRIPTION*>(GlobalLock(memory));
  if (description == nullptr) {
    GlobalFree(memory);
    return;
  }
  const bool accepted = Accepting();
  description->type = accepted ? DROPIMAGE_COPY : DROPIMAGE_NONE;
  std::wstring message = UiString(accepted ? IDS_DROP_ADD : IDS_DROP_NONE);
  // szMessage holds MAX_PATH characters; cutting at one less keeps the zero-filled last one as the
  // terminator.
  if (message.size() > MAX_PATH - 1) message.resize(MAX_PATH - 1);
  message.copy(description->szMessage, message.size());
  GlobalUnlock(memory);

  FORMATETC formatEtc = {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                         TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = memory;
  // With TRUE the data object takes the memory when SetData succeeds; only on failure is it freed
  // here.
  if (FAILED(data->SetData(&formatEtc, &medium, TRUE))) GlobalFree(memory);
}

void t_SourceIntake::AddDropped(IDataObject* data) {
  if (!Accepting()) return;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // Without a file list (CF_HDROP) the drop adds nothing.
  if (FAILED(data->QueryGetData(&format))) return;
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&format, &medium))) return;
  if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (n > 0) {
      list_.SetRedraw(false);
      std::wstring path;
      for (UINT i = 0; i < n; ++i) {
        // The reported length leaves out the terminating NUL, so the buffer needs one more; the
        // string is then cut back to the characters actually copied.
        UINT length = DragQueryFileW(drop, i, nullptr, 0) + 1;
        path.assign(length, L'\0');
        UINT got = DragQueryFileW(drop, i, &path[0], length);
        path.resize(got);
        AddPath(path);
      }
      list_.SetRedraw(true);
    }
    GlobalUnlock(medium.hGlobal);
  }
  // Frees the medium GetData handed over, whether or not the lock succeeded.
  ReleaseStgMedium(&medium);
}

void t_SourceIntake::Browse(HWND dialog) {
  if (!Accepting()) {
    // The beep tells the user nothing can be added until a preset is ticked.
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  IFileOpenDialog* open = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&open))))
    return;
  const bool ready = PrepareOpenDialog(open);
  IShellItemArray* items = nullptr;
  DWORD n = 0;
  // Any failed step, a cancelled dialog included, adds nothing; the array and the dialog are
  // released either way.
  if (ready && SUCCEEDED(open->Show(dialog)) && SUCCEEDED(open->GetResults(&items)) &&
      SUCCEEDED(items->GetCount(&n)) && n > 0) {
    AddChosen(items, n);
  }
  if (items) items->Release();
  open->Release();
}

bool t_SourceIntake::PrepareOpenDialog(IFileOpenDialog* dialog) {
  // Ctrl held: folders instead of files.
  if (GetKeyState(VK_CONTROL) < 0) {
    return SUCCEEDED(dialog->SetOptions(FOS_STRICTFILETYPES | FOS_PICKFOLDERS |
                                        FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT));
  }
  // The patterns come from the kind rule, so the dialog offers exactly what AddFile takes.
  const std::wstring supported = SupportedPattern();
  const std::wstring video = VideoFilePattern();
  // The filter entries point into supported and video, which stay alive until SetFileTypes has
  // returned.
  const COMDLG_FILTERSPEC types[] = {{UiText(IDS_FILTER_SUPPORTED), supported.c_str()},
                                     {UiText(IDS_FILTER_VIDEO), video.c_str()},
                                     {UiText(IDS_FILTER_AVI), L"*.avi"},
                                     {UiText(IDS_FILTER_AVS), L"*.avs"}};
  return SUCCEEDED(dialog->SetOptions(FOS_STRICTFILETYPES | FOS_FORCEFILESYSTEM |
                                      FOS_ALLOWMULTISELECT)) &&
         SUCCEEDED(dialog->SetDefaultExtension(L".avi")) &&
         SUCCEEDED(dialog->SetFileTypes(ARRAYSIZE(types), types));
}

void t_SourceIntake::AddChosen(IShellItemArray* items, DWORD count) {
  list_.SetRedraw(false);
  for (DWORD i = 0; i < count; ++i) {
    IShellItem* item = nullptr;
    if (FAILED(items->GetItemAt(i, &item))) continue;
    wchar_t* name = nullptr;
    // Items without a file-system path fail here and are skipped.
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
      AddPath(name);
      CoTaskMemFree(name);
    }
    item->Release();
  }
  list_.SetRedraw(true);
}

void t_SourceIntake::AddCommandLine() {
  std::vector<std::wstring> arguments = n_system::CommandLineArguments();
  // Starts at 1, leaving out the first argument.
  for (std::size_t i = 1; i < arguments.size(); ++i) AddPath(arguments[i]);
}

void t_SourceIntake::AddPath(const std::wstring& path) {
  // Earlier results of any loaded preset are left out of a dropped folder, not of a file.
  const t_SourceWalk walk = WalkSources({path}, ResultEndingsOf(presets_));
  for (const std::wstring& source : walk.sources) AddFile(source);
  // The window has no console to name them in: their tasks fail at once and say why.
  for (const std::wstring& source : walk.notRegular) AddFile(source);
}

void t_SourceIntake::AddFile(const std::wstring& path) {
  if (!IsSourceName(path)) return;
  for (const Preset& preset : presets_) {
    if (!preset.on) continue;
    // Example: with two presets on, a folder holding three sources gives six tasks, each row
    // appended right after its task so the rows keep matching the queue.
    queue_.AddTask(&preset, path);
    list_.AppendRow();
  }
}

}  // namespace n_pov
