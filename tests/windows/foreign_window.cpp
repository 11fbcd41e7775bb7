// A window of another process for the shell drop's tests: shows a top-level window
// at the rectangle its arguments give (left top right bottom), writes the window's
// handle as a number on a line of its own, and runs until the window is closed or
// a minute has passed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int left = std::atoi(argv[1]), top = std::atoi(argv[2]);
  const int right = std::atoi(argv[3]), bottom = std::atoi(argv[4]);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"ZelvoForeignWindow";
  if (!RegisterClassW(&window_class)) return 1;
  HWND window =
      CreateWindowExW(0, window_class.lpszClassName, L"foreign", WS_POPUP, left, top, right - left,
                      bottom - top, nullptr, nullptr, window_class.hInstance, nullptr);
  if (!window) return 1;
  // Not activated: Wine would wait for a window manager when it goes.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);

  SetTimer(window, 1, 60000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) DestroyWindow(window);
    DispatchMessageW(&message);
  }
  return 0;
}
