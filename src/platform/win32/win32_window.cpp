// The Win32 side of the editor's window: a child window of the host's window
// with a WGL context, and the input its window procedure collects. The host's
// message loop calls the window procedure; `poll` hands over what it collected.

#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/utf.h"
#include "platform/native_window.h"
#include "platform/paste_text.h"
#include "platform/win32/ole_file_drag.h"
#include "platform/win32/wgl_context.h"
#include "platform/win32/win32_keys.h"

namespace zelvo::platform {

using base::PixelSize;

namespace {

constexpr int kWheelNotch = WHEEL_DELTA;

// The window class is this DLL's own: its name carries the module's address, so
// that two copies of the plug-in in one host never share (or unregister) one.
// Registered with the first window and unregistered with the last.
class WindowClass {
 public:
  static const wchar_t* acquire(WNDPROC procedure);
  static void release();
  static HINSTANCE module();

 private:
  static std::wstring& name();
  static std::mutex& mutex();
  static inline int windows_ = 0;
};

HINSTANCE WindowClass::module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&WindowClass::module), &module);
  return module;
}

std::wstring& WindowClass::name() {
  static std::wstring name;
  return name;
}

std::mutex& WindowClass::mutex() {
  static std::mutex mutex;
  return mutex;
}

const wchar_t* WindowClass::acquire(WNDPROC procedure) {
  const std::lock_guard lock(mutex());
  if (windows_ == 0) {
    wchar_t text[64];
    swprintf(text, 64, L"TaluvaneZelvoEditor-%p", static_cast<void*>(module()));
    name() = text;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = module();
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.lpszClassName = name().c_str();
    if (RegisterClassExW(&window_class) == 0) return nullptr;
  }
  ++windows_;
  return name().c_str();
}

void WindowClass::release() {
  const std::lock_guard lock(mutex());
  if (--windows_ == 0) UnregisterClassW(name().c_str(), module());
}

class Win32Window final : public NativeWindow {
 public:
  Win32Window() = default;
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  bool open(std::uintptr_t parent, PixelSize size);

  void poll(std::vector<WindowEvent>& events) override;
  bool make_current() override;
  bool make_current_detached() override;
  void release_current() override;
  void swap_buffers() override;
  void resize(PixelSize size) override;
  PixelSize size() const override { return size_; }
  void set_visible(bool visible) override;
  void set_cursor(PointerShape shape) override;
  bool viewable() const override { return viewable_; }
  bool alive() const override { return alive_; }
  int connection_fd() const override { return -1; }
  void* drop_target_handle() const override { return window_; }
  void start_file_drag(const std::filesystem::path& file) override;
  void copy_text(const std::string& text) override;

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void handle_button(int button, bool down, LPARAM l);
  void handle_key(WPARAM virtual_key, LPARAM l, bool down);
  void handle_character(wchar_t unit);
  void paste();
  void note_modifiers(Modifiers now);
  void pointer_moved(float x, float y);
  void pointer_left();
  bool pointer_outside(int x, int y) const;
  void release_held_buttons();
  void update_viewable();

  HWND window_ = nullptr;
  HDC device_ = nullptr;
  HGLRC context_ = nullptr;
  bool class_acquired_ = false;
  PreviousGlContext previous_;
  PixelSize size_;
  std::vector<WindowEvent> collected_;
  Modifiers modifiers_;
  unsigned buttons_down_ = 0;
  bool tracking_leave_ = false;
  bool pointer_gone_ = true;  // PointerLeft said, and no move since
  HCURSOR cursor_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wchar_t high_surrogate_ = 0;
  bool viewable_ = false;
  bool alive_ = false;
};

Win32Window::~Win32Window() {
  if (context_ != nullptr) {
    if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
  }
  if (window_ != nullptr && alive_) DestroyWindow(window_);
  if (class_acquired_) WindowClass::release();
}

bool Win32Window::open(std::uintptr_t parent, PixelSize size) {
  const auto parent_window = reinterpret_cast<HWND>(parent);
  if (parent_window == nullptr || !IsWindow(parent_window)) return false;
  const wchar_t* class_name = WindowClass::acquire(&Win32Window::procedure);
  if (class_name == nullptr) return false;
  class_acquired_ = true;

  size_ = base::window_size(size);
  // Shown by set_visible.
  window_ = CreateWindowExW(0, class_name, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                            static_cast<int>(size_.width), static_cast<int>(size_.height),
                            parent_window, nullptr, WindowClass::module(), this);
  if (window_ == nullptr) return false;
  alive_ = true;
  device_ = GetDC(window_);  // the class's own DC, kept until the window goes
  if (device_ == nullptr) return false;
  context_ = create_core_context(device_);
  return context_ != nullptr;
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    // The first message: from here on the window procedure knows its window.
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(l);
    auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (self == nullptr) return DefWindowProcW(window, message, w, l);
  return self->handle(message, w, l);
}

void Win32Window::pointer_left() {
  // A release outside says so at once; the system's leave notice follows later.
  if (pointer_gone_) return;
  pointer_gone_ = true;
  collected_.emplace_back(window_event::PointerLeft{});
}

void Win32Window::pointer_moved(float x, float y) {
  pointer_gone_ = false;
  // Only the newest of a run of moves matters.
  if (!collected_.empty() &&
      std::holds_alternative<window_event::PointerMoved>(collected_.back())) {
    collected_.back() = window_event::PointerMoved{x, y};
  } else {
    collected_.emplace_back(window_event::PointerMoved{x, y});
  }
}

bool Win32Window::pointer_outside(int x, int y) const {
  return x < 0 || y < 0 || x >= static_cast<int>(size_.width) ||
         y >= static_cast<int>(size_.height);
}

void Win32Window::note_modifiers(Modifiers now) {
  if (now == modifiers_) return;
  modifiers_ = now;
  collected_.emplace_back(window_event::ModifiersChanged{now});
}

LRESULT Win32Window::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window_, 0};
        tracking_leave_ = TrackMouseEvent(&track) != FALSE;
      }
      note_modifiers(current_modifiers());
      pointer_moved(static_cast<float>(GET_X_LPARAM(l)), static_cast<float>(GET_Y_LPARAM(l)));
      return 0;
    case WM_MOUSELEAVE:
      tracking_leave_ = false;
      // While a button is held the pointer is still ours (a drag goes on outside).
      if (buttons_down_ == 0) pointer_left();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      handle_button(0, message == WM_LBUTTONDOWN, l);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      handle_button(1, message == WM_RBUTTONDOWN, l);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      handle_button(2, message == WM_MBUTTONDOWN, l);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the pointer: whatever was held is let go.
      release_held_buttons();
      return 0;
    case WM_MOUSEWHEEL:
      collected_.emplace_back(window_event::WheelTurned{
          static_cast<float>(GET_WHEEL_DELTA_WPARAM(w)) / kWheelNotch, 0.0f});
      return 0;
    case WM_MOUSEHWHEEL:
      // Windows counts to the right; the toolkit counts to the left.
      collected_.emplace_back(window_event::WheelTurned{
          0.0f, -static_cast<float>(GET_WHEEL_DELTA_WPARAM(w)) / kWheelNotch});
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      handle_key(w, l, message == WM_KEYDOWN);
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Alt combinations still reach the host's menus.
      handle_key(w, l, message == WM_SYSKEYDOWN);
      break;
    case WM_CHAR:
      handle_character(static_cast<wchar_t>(w));
      return 0;
    case WM_GETDLGCODE:
      // Tab, arrows and Enter are the editor's, not a host dialog's navigation.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KILLFOCUS:
      collected_.emplace_back(window_event::FocusLost{});
      return 0;
    case WM_SIZE: {
      const PixelSize now = base::window_size({LOWORD(l), HIWORD(l)});
      // Our own resizes set the size first and report nothing.
      if (now != size_ && w != SIZE_MINIMIZED) {
        size_ = now;
        collected_.emplace_back(window_event::Resized{now});
      }
      return 0;
    }
    case WM_SETCURSOR:
      // Over the client area the shape is ours; the system draws the borders' own.
      if (LOWORD(l) != HTCLIENT) break;
      SetCursor(cursor_);
      return TRUE;
    case WM_ERASEBKGND:
      return 1;  // frames paint everything; no flash of a background
    case WM_PAINT: {
      // Frames come from the timer; the system is told the window is painted, and
      // the next frame is put on the screen.
      PAINTSTRUCT paint;
      BeginPaint(window_, &paint);
      EndPaint(window_, &paint);
      collected_.emplace_back(window_event::Exposed{});
      return 0;
    }
    case WM_DESTROY:
      alive_ = false;
      collected_.emplace_back(window_event::Destroyed{});
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void Win32Window::release_held_buttons() {
  for (int button = 0; button < 3; ++button) {
    if ((buttons_down_ & (1u << button)) == 0) continue;
    collected_.emplace_back(window_event::ButtonChanged{button, false, -1.0f, -1.0f});
  }
  if (buttons_down_ != 0) pointer_left();
  buttons_down_ = 0;
}

// Hidden, or its top-level minimised: no input comes any more, so whatever was
// held is let go and the focus counts as lost.
void Win32Window::update_viewable() {
  const bool now = alive_ && IsWindowVisible(window_) && !IsIconic(GetAncestor(window_, GA_ROOT));
  if (viewable_ && !now) {
    const bool captured = buttons_down_ != 0;
    release_held_buttons();
    // Cleared first: WM_CAPTURECHANGED finds nothing left to release.
    if (captured) ReleaseCapture();
    pointer_left();
    collected_.emplace_back(window_event::FocusLost{});
  }
  viewable_ = now;
}

void Win32Window::handle_button(int button, bool down, LPARAM l) {
  note_modifiers(current_modifiers());
  const int x = GET_X_LPARAM(l);
  const int y = GET_Y_LPARAM(l);
  const unsigned bit = 1u << button;
  if (down) {
    // Keys (the paste shortcut, text) come to the window the user clicked last.
    SetFocus(window_);
    if (buttons_down_ == 0) SetCapture(window_);
    buttons_down_ |= bit;
  } else {
    if ((buttons_down_ & bit) == 0) return;  // pressed elsewhere
    buttons_down_ &= ~bit;
  }
  collected_.emplace_back(
      window_event::ButtonChanged{button, down, static_cast<float>(x), static_cast<float>(y)});
  if (down || buttons_down_ != 0) return;
  // Cleared first: letting go of the capture says WM_CAPTURECHANGED, which has
  // nothing left to release.
  ReleaseCapture();
  if (pointer_outside(x, y)) pointer_left();
}

void Win32Window::handle_key(WPARAM virtual_key, LPARAM l, bool down) {
  const Modifiers held = current_modifiers();
  note_modifiers(held);
  const bool extended = (HIWORD(l) & KF_EXTENDED) != 0;
  const Key key = key_of(virtual_key, extended);
  if (key != Key::Other) collected_.emplace_back(window_event::KeyChanged{key, down, held});
  if (!down) return;
  const bool paste = (held.ctrl && !held.alt && virtual_key == 'V') ||
                     (held.shift && !held.ctrl && virtual_key == VK_INSERT);
  if (paste) this->paste();
}

void Win32Window::handle_character(wchar_t unit) {
  if (IS_HIGH_SURROGATE(unit)) {
    high_surrogate_ = unit;
    return;
  }
  char32_t character = unit;
  if (IS_LOW_SURROGATE(unit)) {
    if (high_surrogate_ == 0) return;
    character = base::joined_surrogates(high_surrogate_, unit);
  }
  high_surrogate_ = 0;
  // Ctrl+letter comes as a control character; AltGr's characters (Ctrl+Alt) are text.
  if (character >= 0x20 && character != 0x7f)
    collected_.emplace_back(window_event::CharacterTyped{character});
}

void Win32Window::paste() {
  if (!OpenClipboard(window_)) return;
  // Files copied in Explorer: the first one, as a drop gives it.
  if (auto* files = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
    const UINT length = DragQueryFileW(files, 0, nullptr, 0);
    std::wstring name(length, L'\0');
    const bool named = length > 0 && DragQueryFileW(files, 0, name.data(), length + 1) == length;
    CloseClipboard();
    if (named) collected_.emplace_back(window_event::FileDropped{std::filesystem::path(name)});
    return;
  }
  std::wstring wide;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (text != nullptr) {
      // Bounded by the memory block, whether or not the owner ended the text.
      const std::size_t units = GlobalSize(data) / sizeof(wchar_t);
      // Every unit is at least one byte of UTF-8: larger texts are over the limit.
      if (units <= kMaxPasteBytes) wide.assign(text, wcsnlen(text, units));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (wide.empty()) return;
  const std::string utf8 =
      *base::utf8_of_utf16(std::wstring_view(wide), base::UnpairedSurrogate::Replaced);
  if (auto text = paste_text_of(utf8, TextEncoding::Utf8)) {
    collected_.emplace_back(window_event::TextPasted{std::move(*text)});
  }
}

void Win32Window::poll(std::vector<WindowEvent>& events) {
  update_viewable();
  std::move(collected_.begin(), collected_.end(), std::back_inserter(events));
  collected_.clear();
}

void Win32Window::start_file_drag(const std::filesystem::path& file) {
  // The system's drag loop runs here; it takes the pointer from the window, whose
  // held buttons are let go on the way (WM_CAPTURECHANGED).
  const bool dropped = alive_ && drag_file_out(window_, file);
  release_held_buttons();
  collected_.emplace_back(window_event::FileDragEnded{dropped});
}

void Win32Window::copy_text(const std::string& text) {
  if (alive_) copy_text_to_clipboard(window_, text);
}

bool Win32Window::make_current() {
  previous_.save();
  if (alive_ && wglMakeCurrent(device_, context_)) return true;
  previous_.restore();
  return false;
}

bool Win32Window::make_current_detached() {
  previous_.save();
  // WGL needs a device context, which goes with the window: once the window is
  // gone, no context is current and deleting ours frees its objects.
  if (alive_ && wglMakeCurrent(device_, context_)) return true;
  wglMakeCurrent(nullptr, nullptr);
  return false;
}

void Win32Window::release_current() { previous_.restore(); }

void Win32Window::swap_buffers() {
  if (alive_) SwapBuffers(device_);
}

void Win32Window::resize(PixelSize size) {
  size_ = base::window_size(size);
  if (!alive_) return;
  SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(size_.width),
               static_cast<int>(size_.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::set_cursor(PointerShape shape) {
  // The system's own shapes (IDC_ARROW, IDC_SIZEWE, IDC_SIZENWSE): shared, never freed.
  WORD id = 32512;
  if (shape == PointerShape::ResizeHorizontal) id = 32644;
  if (shape == PointerShape::ResizeDiagonal) id = 32642;
  HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
  if (cursor == cursor_) return;
  cursor_ = cursor;
  // Shown at once while the pointer is ours; otherwise at its next WM_SETCURSOR.
  if (alive_ && (!pointer_gone_ || buttons_down_ != 0)) SetCursor(cursor_);
}

void Win32Window::set_visible(bool visible) {
  if (alive_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

std::unique_ptr<NativeWindow> open_native_window(std::uintptr_t parent, PixelSize size) {
  auto window = std::make_unique<Win32Window>();
  if (!window->open(parent, size)) return nullptr;
  return window;
}

}  // namespace zelvo::platform
