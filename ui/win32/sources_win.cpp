// Adding sources: the drop target, the file-open dialog and the command line.
#include "ui/win32/main_dialog.h"  // first: it brings in <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "engine/source_walk.h"
#include "resources/resource_ids.h"
#include "system/file.h"
#include "system/fs.h"
#include "ui/queue_rules.h"
#include "ui/win32/callback_guard.h"

namespace n_pov {

// --- IDropTarget. The object's life is the dialog's; the count never deletes it.

HRESULT STDMETHODCALLTYPE MainDialog::QueryInterface(REFIID riid, void** object) {
  // A null out-pointer is refused before anything is written.
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    // The caller gets a counted reference; IUnknown and IDropTarget are both answered with the
    // same IDropTarget pointer.
    AddRef();
    *object = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE MainDialog::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&referenceCount_));
}

ULONG STDMETHODCALLTYPE MainDialog::Release() {
  // The count is only kept and returned; reaching zero triggers nothing.
  return static_cast<ULONG>(InterlockedDecrement(&referenceCount_));
}

// Each method answers with the effect the drop really has (copy or none), never with what the
// source offered. The methods are called by OLE: nothing may escape them.

HRESULT STDMETHODCALLTYPE MainDialog::DragEnter(IDataObject* data, DWORD, POINTL point,
                                                DWORD* effect) {
  // The effect the source offered is replaced by the one DropEffectFor gives for whether any
  // preset is checked, before the description and drag image use it.
  return GuardCallback([&]() -> HRESULT {
    if (data == nullptr || effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(checkedPresetCount_ > 0, *effect);
    // The text under the drag image is set once on entry; DragOver does not change it.
    SetDropDescription(data);
    // The dialog takes the keyboard focus as soon as a drag enters it.
    SetFocus(window_);
    POINT p = {point.x, point.y};
    // The helper, when there is one, draws the drag image in the window; it gets the computed
    // effect so the image matches what the drop will do.
    if (dropHelper_) dropHelper_->DragEnter(window_, data, &p, *effect);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::DragOver(DWORD, POINTL point, DWORD* effect) {
  return GuardCallback([&]() -> HRESULT {
    if (effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(checkedPresetCount_ > 0, *effect);
    POINT p = {point.x, point.y};
    // Keeps the helper's image moving with the cursor and in step with the effect just computed.
    if (dropHelper_) dropHelper_->DragOver(&p, *effect);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::DragLeave() {
  return GuardCallback([&]() -> HRESULT {
    // Lets the helper take its drag image down when the cursor leaves without dropping.
    if (dropHelper_) dropHelper_->DragLeave();
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  return GuardCallback([&]() -> HRESULT {
    if (data == nullptr || effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(checkedPresetCount_ > 0, *effect);
    POINT p = {point.x, point.y};
    // The helper hears of the drop first, so its image is gone before a possibly long batch of
    // files is added.
    if (dropHelper_) dropHelper_->Drop(data, &p, *effect);
    // A zero effect means the drop is refused, so nothing is added.
    if (*effect != 0) AddDroppedFiles(data);
    return S_OK;
  });
}

void MainDialog::SetDropDescription(IDataObject* data) {
  UINT format = RegisterClipboardFormatW(L"DropDescription");
  if (format == 0) return;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPDESCRIPTION));
  if (memory == nullptr) return;
  auto* description = static_cast<DROPDESCRIPTION*>(GlobalLock(memory));
  if (description == nullptr) {
    GlobalFree(memory);
    return;
  }
  // With no preset checked the image shows the no-drop sign and the text says nothing can be
  // added.
  const bool accepted = checkedPresetCount_ > 0;
  description->type = accepted ? DROPIMAGE_COPY : DROPIMAGE_NONE;
  std::wstring message = UiString(accepted ? IDS_DROP_ADD : IDS_DROP_NONE);
  if (message.size() > MAX_PATH - 1) message.resize(MAX_PATH - 1);
  // Copied without a terminator; the zero-filled memory supplies it, since the length was cut to
  // MAX_PATH - 1.
  message.copy(description->szMessage, message.size());
  GlobalUnlock(memory);

  FORMATETC formatEtc = {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1,
                         TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = memory;
  // The data object owns the memory only when SetData succeeds; otherwise it is freed here.
  if (FAILED(data->SetData(&formatEtc, &medium, TRUE))) GlobalFree(memory);
}

void MainDialog::AddDroppedFiles(IDataObject* data) {
  // Checked again here as well, so the method adds nothing while no preset is checked, whoever
  // calls it.
  if (checkedPresetCount_ == 0) return;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (FAILED(data->QueryGetData(&format))) return;
  STGMEDIUM medium = {};
  if (FAILED(data->GetData(&format, &medium))) return;
  if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (n > 0) {
      // Redraw stays off while the rows pile up and is turned back on once every path is in.
      SendMessageW(listView_, WM_SETREDRAW, FALSE, 0);
      std::wstring path;
      for (UINT i = 0; i < n; ++i) {
        // The reported length leaves out the NUL, so the buffer gets one more; the string is then
        // cut to the characters copied.
        UINT length = DragQueryFileW(drop, i, nullptr, 0) + 1;
        path.assign(length, L'\0');
        UINT got = DragQueryFileW(drop, i, &path[0], length);
        path.resize(got);
        AddPath(path);
      }
      SendMessageW(listView_, WM_SETREDRAW, TRUE, 0);
    }
    GlobalUnlock(medium.hGlobal);
  }
  // Frees the medium GetData handed over, whether or not the lock succeeded.
  ReleaseStgMedium(&medium);
}

void MainDialog::BrowseForSources() {
  // The beep tells the user nothing can be added until a preset is ticked.
  if (checkedPresetCount_ == 0) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog))))
    return;
  bool ready;
  // A negative GetKeyState value means Ctrl is down; the dialog then picks folders instead of
  // files.
  if (GetKeyState(VK_CONTROL) < 0) {
    ready = SUCCEEDED(dialog->SetOptions(FOS_STRICTFILETYPES | FOS_PICKFOLDERS |
                                         FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT));
  } else {
    // The patterns come from the kind rule, so the dialog offers exactly what AddFile takes.
    const std::wstring supported = SupportedPattern();
    const std::wstring video = VideoFilePattern();
    // The filter entries point into supported and video, which stay alive until SetFileTypes has
    // returned.
    const COMDLG_FILTERSPEC types[] = {{UiText(IDS_FILTER_SUPPORTED), supported.c_str()},
                                       {UiText(IDS_FILTER_VIDEO), video.c_str()},
                                       {UiText(IDS_FILTER_AVI), L"*.avi"},
                                       {UiText(IDS_FILTER_AVS), L"*.avs"}};
    ready = SUCCEEDED(dialog->SetOptions(FOS_STRICTFILETYPES | FOS_FORCEFILESYSTEM |
                                         FOS_ALLOWMULTISELECT)) &&
            SUCCEEDED(dialog->SetDefaultExtension(L".avi")) &&
            SUCCEEDED(dialog->SetFileTypes(ARRAYSIZE(types), types));
  }
  IShellItemArray* items = nullptr;
  DWORD n = 0;
  // A cancelled dialog or any failed step adds nothing; items and dialog are released below either
  // way.
  if (ready && SUCCEEDED(dialog->Show(window_)) && SUCCEEDED(dialog->GetResults(&items)) &&
      SUCCEEDED(items->GetCount(&n)) && n > 0) {
    SendMessageW(listView_, WM_SETREDRAW, FALSE, 0);
    for (DWORD i = 0; i < n; ++i) {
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
    SendMessageW(listView_, WM_SETREDRAW, TRUE, 0);
  }
  if (items) items->Release();
  dialog->Release();
}

void MainDialog::AddCommandLineSources() {
  std::vector<std::wstring> arguments = n_system::CommandLineArguments();
  // Starts at 1, leaving out the first argument.
  for (std::size_t i = 1; i < arguments.size(); ++i) AddPath(arguments[i]);
}

void MainDialog::AddPath(const std::wstring& path) {
  // Earlier results of any loaded preset are left out of a dropped folder, not of a file.
  const SourceWalk walk = WalkSources({path}, ResultEndingsOf(configuration_.presets));
  for (const std::wstring& source : walk.sources) AddFile(source);
  // The window has no console to name them in: their tasks fail at once and say why.
  for (const std::wstring& source : walk.notRegular) AddFile(source);
}

void MainDialog::AddFile(const std::wstring& path) {
  if (!IsSourceName(path)) return;
  for (const Preset& preset : configuration_.presets) {
    if (!preset.on) continue;
    // Each preset that is on gets its own task for the same path, and its row is appended right
    // after, so row i keeps showing task i.
    queue_.AddTask(&preset, path);
    AppendRow();
  }
}

}  // namespace n_pov
