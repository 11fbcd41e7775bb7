#pragma once

// Windows only: real windows for the shell drop's tests, and drops made as the
// shell makes them.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zelvo::test {

// A visible top-level window of this thread with a procedure of its own that
// records what reaches it.
class TestWindow {
 public:
  explicit TestWindow(RECT rect = {100, 100, 500, 400});
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }
  static WNDPROC own_proc() { return &TestWindow::proc; }
  void destroy();
  // Moves the system's cursor to the window's middle.
  void point_at() const;

  // The messages its own procedure saw, of those a test sends or expects
  // (WM_USER, WM_DROPFILES, WM_NCDESTROY).
  std::vector<UINT> seen;
  // Whether its own procedure was in place again when WM_NCDESTROY reached it.
  bool own_proc_at_destroy = false;
  // Runs inside its own procedure for each message recorded in `seen`.
  std::function<void(UINT message)> on_message;
  // What its own procedure returns for WM_USER.
  static constexpr LRESULT kUserResult = 4321;

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
};

// Posts WM_DROPFILES to `window` as the shell does: a DROPFILES block in movable
// global memory, wide names each ending in NUL and one more NUL after the last,
// and dispatches it. The receiver finishes the drop (DragFinish frees the block).
// Returns the block's handle, for checking that it was freed.
HGLOBAL drop_files(HWND window, const std::vector<std::wstring>& names);

// Dispatches every message waiting for this thread.
void pump_messages();

}  // namespace zelvo::test
