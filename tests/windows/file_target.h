#pragma once

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvo::test {

// A window of another program, as a DAW's track is: an OLE drop target that takes
// files (CF_HDROP) dropped on it, or refuses them.
class FileTarget final : public IDropTarget {
 public:
  explicit FileTarget(bool takes) : takes_(takes) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on its test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    offered_ = data->QueryGetData(&format) == S_OK;
    ++entered;
    *effect = takes_ && offered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = takes_ && offered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!takes_ || data->GetData(&format, &medium) != S_OK) return S_OK;
    auto* files = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    const UINT length = DragQueryFileW(files, 0, nullptr, 0);
    std::wstring name(length, L'\0');
    DragQueryFileW(files, 0, name.data(), length + 1);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    dropped = name;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  int entered = 0;
  std::optional<std::wstring> dropped;

 private:
  bool takes_;
  bool offered_ = false;
};

inline INPUT primary_up() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return input;
}

// A person's hand while the system's drag loop holds the test's thread: after
// `wait`, the pointer through `points` of the screen, a step a tenth of a second,
// then the inputs of `finish` (a release, a key).
inline std::jthread drag_hand(std::vector<POINT> points, std::vector<INPUT> finish,
                              std::chrono::milliseconds wait) {
  return std::jthread([points = std::move(points), finish = std::move(finish), wait]() mutable {
    std::this_thread::sleep_for(wait);
    for (const POINT& at : points) {
      SetCursorPos(at.x, at.y);
      // A move through the input queue, which the drag loop hears of.
      INPUT nudge{};
      nudge.type = INPUT_MOUSE;
      nudge.mi.dwFlags = MOUSEEVENTF_MOVE;
      SendInput(1, &nudge, sizeof nudge);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    SendInput(static_cast<UINT>(finish.size()), finish.data(), sizeof(INPUT));
  });
}

}  // namespace zelvo::test
