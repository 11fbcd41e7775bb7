/*
 * Makes real windows and file drops for tests, all on the calling thread. A window's messages
 * reach a recording procedure, which finds its object through the window's user data, notes the
 * message and calls the test's hook. Creating, destroying and dropping each end by draining the
 * thread's queue, so posted messages are handled before they return.
 */
#include "drop_fixtures.h"

#include <shlobj.h>

#include <cstring>
#include <stdexcept>

namespace zelvo::test {
namespace {

constexpr wchar_t kClassName[] = L"ZelvoDropTestWindow";

void register_class() {
  // Registered once per process; a failure is remembered too, so later windows throw as well.
  static const ATOM atom = [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;  // each window sets its own below
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    return RegisterClassW(&window_class);
  }();
  if (atom == 0) throw std::runtime_error("RegisterClassW failed");
}

}  // namespace

TestWindow::TestWindow(RECT rect) {
  register_class();
  window_ = CreateWindowExW(0, kClassName, L"drop test", WS_POPUP, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) throw std::runtime_error("CreateWindowExW failed");
  // Set before the procedure, which needs the pointer to find its object. Messages sent during
  // creation go to DefWindowProcW and are not recorded.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TestWindow::proc));
  // Not activated: Wine hands activated windows to the window manager, and without
  // one waits two seconds for it when they are destroyed.
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  pump_messages();
}

TestWindow::~TestWindow() { destroy(); }

void TestWindow::destroy() {
  // Sends WM_NCDESTROY before it returns, so on_message can still run from the destructor and what
  // it captured must be alive then.
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  pump_messages();
}

void TestWindow::point_at() const {
  RECT rect{};
  GetWindowRect(window_, &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

LRESULT CALLBACK TestWindow::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == WM_USER || message == WM_DROPFILES || message == WM_NCDESTROY)) {
    self->seen.push_back(message);
    if (message == WM_NCDESTROY) {
      self->own_proc_at_destroy =
          GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&TestWindow::proc);
    }
    // Only WM_USER stops here; the other recorded messages go on to DefWindowProcW after the hook.
    if (self->on_message) self->on_message(message);
    if (message == WM_USER) return kUserResult;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HGLOBAL drop_files(HWND window, const std::vector<std::wstring>& names) {
  // Names "a" and "bc" become a, NUL, b, c, NUL, NUL: six wide characters, or 12 bytes after the
  // header.
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!memory) throw std::runtime_error("GlobalAlloc failed");
  auto* block = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset from the block's start to the names, which follow the header directly.
  block->pFiles = sizeof(DROPFILES);
  block->pt = {10, 10};
  block->fNC = FALSE;
  block->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(block) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  pump_messages();
  return memory;
}

// Also handles messages posted during dispatch, and returns once the queue is empty.
void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace zelvo::test
