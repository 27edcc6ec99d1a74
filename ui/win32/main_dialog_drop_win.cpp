// The main dialog as the drop target of files and folders from other programs. The object's
// life is the dialog's; the count never deletes it.
#include "ui/win32/main_dialog_win.h"

#include "ui/source_intake.h"
#include "ui/win32/callback_guard.h"

namespace n_pov {

HRESULT STDMETHODCALLTYPE MainDialog::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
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
  return static_cast<ULONG>(InterlockedDecrement(&referenceCount_));
}

// Each method answers with the effect the drop really has (copy or none), never with what the
// source offered. The methods are called by OLE: nothing may escape them.

HRESULT STDMETHODCALLTYPE MainDialog::DragEnter(IDataObject* data, DWORD, POINTL point,
                                                DWORD* effect) {
  return GuardCallback([&]() -> HRESULT {
    if (data == nullptr || effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(sources_.Accepting(), *effect);
    sources_.DescribeDrop(data);
    SetFocus(window_);
    POINT p = {point.x, point.y};
    if (dropHelper_) dropHelper_->DragEnter(window_, data, &p, *effect);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::DragOver(DWORD, POINTL point, DWORD* effect) {
  return GuardCallback([&]() -> HRESULT {
    if (effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(sources_.Accepting(), *effect);
    POINT p = {point.x, point.y};
    if (dropHelper_) dropHelper_->DragOver(&p, *effect);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::DragLeave() {
  return GuardCallback([&]() -> HRESULT {
    if (dropHelper_) dropHelper_->DragLeave();
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE MainDialog::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  return GuardCallback([&]() -> HRESULT {
    if (data == nullptr || effect == nullptr) return E_POINTER;
    *effect = DropEffectFor(sources_.Accepting(), *effect);
    POINT p = {point.x, point.y};
    if (dropHelper_) dropHelper_->Drop(data, &p, *effect);
    if (*effect != 0) sources_.AddDropped(data);
    return S_OK;
  });
}

}  // namespace n_pov
