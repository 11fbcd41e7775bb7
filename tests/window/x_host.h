#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_host/editor_host.h"
#include "hosts/pixel_box.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xlib.h>

namespace zelvo::test {

// A window's pixels as the X server shows them (children included).
class Screenshot {
 public:
  Screenshot(Display* display, Window window);
  unsigned width() const { return width_; }
  unsigned height() const { return height_; }
  Rgb at(unsigned x, unsigned y) const;
  bool save_png(const std::filesystem::path& file) const;

 private:
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<std::uint8_t> rgb_;
};

// The host's side in a test: a display connection of its own and the parent
// windows an editor opens in, placed on the root window (there is no window
// manager under Xvfb, so window and screen coordinates differ by the placement).
// It keeps Xlib's default error handler, which ends the process: an X error of
// the editor's that reached it would fail the test run.
class XHost {
 public:
  XHost();
  ~XHost();
  XHost(const XHost&) = delete;
  XHost& operator=(const XHost&) = delete;

  Display* display() const { return display_; }
  Window make_parent(int x, int y, unsigned width, unsigned height);
  void destroy(Window window);
  std::vector<Window> children(Window parent) const;
  params::EditorSize::Size size_of(Window window) const;

 private:
  Display* display_;
};

// An X server of a test's own (Xvfb with these options); DISPLAY names it while
// it lives.
class OwnXServer {
 public:
  explicit OwnXServer(const std::vector<std::string>& options);
  ~OwnXServer();
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  bool running() const { return running_; }

 private:
  bool start(const std::vector<std::string>& options);
  void stop();

  std::string saved_display_;
  int pid_ = -1;
  bool running_ = false;
};

// Ticks `host` (and runs `serve`, for the test's own X clients) every few
// milliseconds until `done` holds or the time is up; true when it held.
bool pump_until(editor_host::EditorHost& host, const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(5),
                const std::function<void()>& serve = {});
// Ticks for a while, for checks that something does not happen.
void pump_for(editor_host::EditorHost& host, std::chrono::milliseconds time,
              const std::function<void()>& serve = {});

// Runs xdotool with these arguments; true when it succeeded.
bool xdotool(const std::vector<std::string>& arguments);

// The only child window an open editor has made in `parent`.
Window editor_window(const XHost& host, Window parent);

}  // namespace zelvo::test
