#include "platform/win32/ole_file_drag.h"

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <system_error>

#include "base/utf.h"

namespace zelvo::platform {
namespace {

// A block of global memory as CF_HDROP takes it: a DROPFILES header, the wide
// path, and the two NULs that end the list.
HGLOBAL drop_files_block(const std::wstring& path) {
  const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<DROPFILES*>(GlobalLock(memory));
  if (block == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  block->pFiles = sizeof(DROPFILES);
  block->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(block) + sizeof(DROPFILES), path.data(),
              path.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return memory;
}

FORMATETC hdrop_format() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The reference counting of a COM object of one interface, made with one
// reference and deleted when the last is released.
template <typename Interface, const IID& kInterfaceId>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kInterfaceId)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// One file as CF_HDROP, and nothing else.
class FileData final : public ComObject<IDataObject, IID_IDataObject> {
 public:
  explicit FileData(std::wstring path) : path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    HGLOBAL block = drop_files_block(path_);
    if (block == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    const bool hdrop = format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0 &&
                       format->dwAspect == DVASPECT_CONTENT;
    return hdrop ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (formats == nullptr) return E_INVALIDARG;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC format = hdrop_format();
    return SHCreateStdEnumFmtEtc(1, &format, formats);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  std::wstring path_;
};

// The drag goes on while the primary button is held; Escape, another button, or a
// release over the window it started from ends it without a drop.
class DragSource final : public ComObject<IDropSource, IID_IDropSource> {
 public:
  explicit DragSource(HWND window) : window_(window) {}

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape || (keys & MK_RBUTTON) != 0) return DRAGDROP_S_CANCEL;
    if ((keys & MK_LBUTTON) != 0) return S_OK;
    POINT at{};
    GetCursorPos(&at);
    const HWND under = WindowFromPoint(at);
    if (under == window_ || IsChild(window_, under)) return DRAGDROP_S_CANCEL;
    return DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  HWND window_;
};

}  // namespace

bool drag_file_out(HWND window, const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error) return false;
  // The host's GUI thread is normally set up for OLE already (S_FALSE); one that
  // is a multithreaded apartment cannot run a drag.
  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) return false;
  auto* data = new FileData(absolute.wstring());
  auto* source = new DragSource(window);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  data->Release();
  OleUninitialize();
  return result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
}

bool copy_text_to_clipboard(HWND window, const std::string& text) {
  const std::wstring wide = base::utf16_of_utf8<wchar_t>(text);
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  void* locked = memory != nullptr ? GlobalLock(memory) : nullptr;
  if (locked == nullptr) {
    if (memory != nullptr) GlobalFree(memory);
    return false;
  }
  std::memcpy(locked, wide.c_str(), bytes);
  GlobalUnlock(memory);
  if (!OpenClipboard(window)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  // The clipboard owns the memory once it took it.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  CloseClipboard();
  return true;
}

}  // namespace zelvo::platform
