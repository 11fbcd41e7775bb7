#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace zelvo::test {

// The window a test host makes for a plug-in's editor to sit in, as a DAW makes
// one: a borderless top-level window at (x, y) of the screen, shown before it is
// handed over, its client area the size asked for. Its messages, the editor's
// and its timers' come from `pump_messages`.
class Win32Parent {
 public:
  Win32Parent(unsigned width, unsigned height, int x = 0, int y = 0);
  ~Win32Parent();
  Win32Parent(const Win32Parent&) = delete;
  Win32Parent& operator=(const Win32Parent&) = delete;

  std::uintptr_t window() const { return reinterpret_cast<std::uintptr_t>(window_); }
  int x() const { return x_; }
  int y() const { return y_; }

  void resize(unsigned width, unsigned height);
  // The window goes, as when a host destroys it before it closes the editor.
  void destroy();
  // The windows the plug-in has made in it.
  std::vector<std::uintptr_t> children() const;

 private:
  HWND window_ = nullptr;
  int x_;
  int y_;
};

// Dispatches every message waiting for this thread, as a host's loop does; the
// second runs that loop for a while (its timers fire meanwhile).
void pump_messages();
void pump_messages_for(std::chrono::milliseconds duration);

// The user's pointer: moves to (x, y) of the screen, and presses or lets go of
// the primary button there, through the system's input queue.
void move_pointer(int x, int y);
void press_primary_button(bool down);

}  // namespace zelvo::test
