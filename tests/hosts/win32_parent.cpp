/*
 * Gives a test a real top-level window for child windows to live in, plus a message loop and
 * simulated mouse input to drive them. Construction registers the class, creates and shows the
 * window, then drains the queue once; later messages are dispatched only while the caller pumps on
 * the thread that made the window. A null `window_` marks the window as gone, which the other
 * window operations check first.
 */
#include "hosts/win32_parent.h"

#include <thread>

namespace zelvo::test {
namespace {

constexpr const wchar_t* kClassName = L"ZelvoTestHostParent";

void register_class() {
  // The static initialiser runs once per process, so further parents reuse the class instead of
  // registering a name that already exists.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

BOOL CALLBACK collect_child(HWND child, LPARAM found) {
  reinterpret_cast<std::vector<std::uintptr_t>*>(found)->push_back(
      reinterpret_cast<std::uintptr_t>(child));
  // TRUE keeps the enumeration going; FALSE would end it after this window.
  return TRUE;
}

}  // namespace

Win32Parent::Win32Parent(unsigned width, unsigned height, int x, int y) : x_(x), y_(y) {
  register_class();
  // Never activated by a click: Wine hands activated windows to a window manager
  // and, there being none under Xvfb, waits two seconds for it when they go.
  window_ =
      CreateWindowExW(WS_EX_NOACTIVATE, kClassName, L"Zelvo test host", WS_POPUP | WS_CLIPCHILDREN,
                      x, y, static_cast<int>(width), static_cast<int>(height), nullptr, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
  pump_messages();
}

Win32Parent::~Win32Parent() { destroy(); }

void Win32Parent::resize(unsigned width, unsigned height) {
  if (window_ == nullptr) return;
  // The flags make Windows ignore the null z-order handle and the 0, 0 position, so only the size
  // changes.
  SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Parent::destroy() {
  if (window_ == nullptr) return;
  // Destroying the parent destroys its child windows too. Clearing the handle turns the
  // destructor's later call into a no-op.
  DestroyWindow(window_);
  window_ = nullptr;
}

std::vector<std::uintptr_t> Win32Parent::children() const {
  std::vector<std::uintptr_t> found;
  if (window_ != nullptr) {
    // The enumeration also descends into children of children, and finishes before returning, so
    // passing the address of a local vector works.
    EnumChildWindows(window_, &collect_child, reinterpret_cast<LPARAM>(&found));
  }
  return found;
}

void pump_messages() {
  MSG message;
  // A null window filter takes messages for any window of this thread. The call doesn't block, so
  // the loop ends once the queue is empty.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void pump_messages_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    // Draining before each 5 ms sleep keeps latency low without spinning; a zero duration pumps
    // nothing.
    pump_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void move_pointer(int x, int y) { SetCursorPos(x, y); }

void press_primary_button(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Each call sends one transition at the current pointer position, so a click is `move_pointer`,
  // then a press and a release.
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
}

}  // namespace zelvo::test
