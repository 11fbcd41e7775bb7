// editor_host::EditorHost without a display, for the in-process format tests (see
// fake_editor_host.h). Linked instead of the real window host.

#include "hosts/fake_editor_host.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>

#include "editor_host/editor_host.h"

namespace zelvo::test {

FakeWindows& fake_windows() {
  static FakeWindows windows;
  return windows;
}

// Assigns over the same object, so references from fake_windows() stay valid. Hosts that are open
// stay open.
void reset_fake_windows() { fake_windows() = FakeWindows{}; }

}  // namespace zelvo::test

namespace zelvo::editor_host {

using namespace zelvo::params;
using zelvo::test::fake_windows;

namespace {
#ifdef _WIN32
// Binary mode keeps Windows from translating line endings in the bytes. Like pipe, it returns 0 on
// success.
int open_pipe(int (&ends)[2]) { return ::_pipe(ends, 256, _O_BINARY); }
void close_end(int fd) { ::_close(fd); }
#else
int open_pipe(int (&ends)[2]) { return ::pipe(ends); }
void close_end(int fd) { ::close(fd); }
#endif
}  // namespace

// A pipe stands in for the display connection, so that hosts can watch its end.
struct EditorHost::Window {
  std::uintptr_t parent;
  int pipe[2] = {-1, -1};
  ~Window() {
    // Ends that were never opened are still -1 and are skipped.
    for (int fd : pipe) {
      if (fd >= 0) close_end(fd);
    }
  }
};

EditorHost::EditorHost(Editor& editor, ParamGestures& gestures,
                       std::function<bool(EditorSize::Size)> request_resize)
    : editor_(editor), gestures_(gestures), request_resize_(std::move(request_resize)) {}

EditorHost::~EditorHost() { close(); }

bool EditorHost::open(std::uintptr_t parent, float scale) {
  // Reopening first counts a close of the old window. The scale is then taken even if the open is
  // refused.
  close();
  set_scale(scale);
  if (parent == 0 || fake_windows().refuse_opens) return false;
  window_ = std::make_unique<Window>();
  window_->parent = parent;
  if (open_pipe(window_->pipe) != 0) {
    // Dropped before anything is counted, so a failed pipe shows up as neither an open nor a
    // close.
    window_.reset();
    return false;
  }
  ++fake_windows().opens;
  fake_windows().parent = parent;
  fake_windows().scale = scale_;
  fake_windows().visible = visible_;
  // The read end is what hosts watch. A test writing to the other end makes it readable.
  fake_windows().fd = window_->pipe[0];
  fake_windows().input_fd = window_->pipe[1];
  return true;
}

void EditorHost::close() {
  // Closing twice counts once.
  if (window_ == nullptr) return;
  window_.reset();
  ++fake_windows().closes;
}

bool EditorHost::is_open() const { return window_ != nullptr; }

EditorSize::Size EditorHost::min_size() const { return editor_.min_size(); }

EditorSize::Size EditorHost::adjusted(EditorSize::Size size) const {
  const EditorSize::Size least = min_size();
  // Each side is raised on its own: with a minimum of 400 x 300, 500 x 200 becomes 500 x 300.
  return {std::max(size.width, least.width), std::max(size.height, least.height)};
}

void EditorHost::set_size(EditorSize::Size size) {
  const EditorSize::Size kept = adjusted(size);
  editor_.size().set(kept.width, kept.height);
}

EditorSize::Size EditorHost::size() const { return editor_.size().get(); }

void EditorHost::set_scale(float scale) {
  // NaN, infinity, zero and negative values leave the previous scale in place. Others are clamped.
  if (std::isfinite(scale) && scale > 0.0f) scale_ = std::clamp(scale, kMinScale, kMaxScale);
}

float EditorHost::scale() const { return scale_; }

float EditorHost::zoom() const { return editor_.size().zoom(); }

float EditorHost::pixel_scale() const { return scale_ * zoom(); }

void EditorHost::set_visible(bool visible) {
  // Remembered while closed, so that the next open reports it.
  visible_ = visible;
  if (window_ != nullptr) fake_windows().visible = visible;
}

void EditorHost::tick() {
  if (window_ == nullptr) return;
  zelvo::test::FakeWindows& windows = fake_windows();
  ++windows.ticks;
  windows.gestures = &gestures_;
  // An open window's parent is nonzero, so the default destroyed_parent of 0 matches none.
  if (window_->parent == windows.destroyed_parent) {
    close();
    return;
  }
  if (windows.grip_drag) {
    const EditorSize::Size wanted = adjusted(*windows.grip_drag);
    // Cleared before the host is asked, so one drag makes one request.
    windows.grip_drag.reset();
    // Without a callback the answer is false, and the size stays as it was.
    windows.grip_granted = request_resize_ && request_resize_(wanted);
    if (*windows.grip_granted) editor_.size().set(wanted.width, wanted.height);
  }
}

int EditorHost::connection_fd() const { return window_ != nullptr ? window_->pipe[0] : -1; }

}  // namespace zelvo::editor_host
