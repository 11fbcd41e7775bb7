#include "platform/file_dialog.h"

#include <windows.h>
#include <shobjidl.h>

#include <mutex>

#include "base/utf.h"

namespace zelvo::platform {
namespace {

// "*.wav;*.flac": the dialog matches patterns in any letter case.
std::wstring patterns_of(const FileFilter& filter) {
  std::wstring patterns;
  for (const std::string& extension : filter.extensions) {
    if (!patterns.empty()) patterns += L';';
    patterns += L"*." + base::utf16_of_utf8<wchar_t>(extension);
  }
  return patterns;
}

template <typename Interface>
struct ComPointer {
  Interface* p = nullptr;
  ~ComPointer() {
    if (p != nullptr) p->Release();
  }
};

// Closes the dialog once its owner asks, from the owner's thread: the dialog's
// window is known once the dialog has shown its first folder, and a close asked for
// before that is carried out then.
class DialogCloser final : public IFileDialogEvents {
 public:
  void close() {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    ComPointer<IOleWindow> ole;
    HWND window = nullptr;
    if (FAILED(dialog->QueryInterface(IID_PPV_ARGS(&ole.p))) || FAILED(ole.p->GetWindow(&window))) {
      return S_OK;
    }
    const std::lock_guard lock(mutex_);
    window_ = window;
    if (closing_) PostMessageW(window_, WM_CLOSE, 0, 0);
    return S_OK;
  }

  // Lives on the picking thread's stack, advised for exactly that long.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
      *out = static_cast<IFileDialogEvents*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                             FDE_SHAREVIOLATION_RESPONSE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                        FDE_OVERWRITE_RESPONSE*) override {
    return E_NOTIMPL;
  }

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
  bool closing_ = false;
};

// The system's IFileOpenDialog on the calling thread, in a COM apartment of the
// thread's own for as long as it is shown. Only the filters and the folder, when one
// is given, are set: no title, no parent window.
class WindowsFileDialog final : public FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<FileFilter>& filters,
                                                 const std::filesystem::path& folder,
                                                 std::stop_token stop) override {
    if (stop.stop_requested()) return std::nullopt;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
      return std::nullopt;
    }
    std::optional<std::filesystem::path> chosen = show(filters, folder, stop);
    CoUninitialize();
    return chosen;
  }

 private:
  static std::optional<std::filesystem::path> show(const std::vector<FileFilter>& filters,
                                                   const std::filesystem::path& folder,
                                                   std::stop_token stop) {
    ComPointer<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p)))) {
      return std::nullopt;
    }
    std::vector<std::wstring> names;
    std::vector<std::wstring> patterns;
    for (const FileFilter& filter : filters) {
      names.push_back(base::utf16_of_utf8<wchar_t>(filter.name));
      patterns.push_back(patterns_of(filter));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < filters.size(); ++i)
      specs.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!specs.empty() &&
        FAILED(dialog.p->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()))) {
      return std::nullopt;
    }
    // A folder the shell cannot take leaves the choice to the dialog.
    ComPointer<IShellItem> start;
    if (!folder.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&start.p)))) {
      dialog.p->SetFolder(start.p);
    }

    DialogCloser closer;
    DWORD cookie = 0;
    if (FAILED(dialog.p->Advise(&closer, &cookie))) return std::nullopt;
    HRESULT shown = E_ABORT;
    {
      const std::stop_callback on_stop(stop, [&closer] { closer.close(); });
      if (!stop.stop_requested()) shown = dialog.p->Show(nullptr);
    }
    dialog.p->Unadvise(cookie);
    if (FAILED(shown) || stop.stop_requested()) return std::nullopt;

    ComPointer<IShellItem> item;
    PWSTR path = nullptr;
    if (FAILED(dialog.p->GetResult(&item.p)) ||
        FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      return std::nullopt;
    }
    std::filesystem::path result(path);
    CoTaskMemFree(path);
    return result;
  }
};

}  // namespace

std::shared_ptr<FileDialog> make_system_file_dialog() {
  return std::make_shared<WindowsFileDialog>();
}

}  // namespace zelvo::platform
