#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "params/editor.h"
#include "params/editor_size.h"
#include "params/param_gestures.h"

namespace zelvo::editor_host {

// An editor's window as the format wrappers drive it: the OS window, the OpenGL
// context and the toolkit context around an `Editor`, opened and closed any number
// of times over the instance's life. Runs on the host's GUI thread only.
class EditorHost {
 public:
  // Asks the host to make the window this size (logical pixels); true when it did.
  // (Not "ResizeRequest": X11's headers define that name as a macro.)
  using ResizeCallback = std::function<bool(params::EditorSize::Size)>;

  EditorHost(params::Editor& editor, params::ParamGestures& gestures,
             ResizeCallback request_resize);
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Opens the window as a child of `parent` (an X11 Window id; an HWND on Windows) at
  // the editor's saved size. False, with nothing left open, when it cannot.
  bool open(std::uintptr_t parent, float scale);
  // Closes the window and releases everything it held (every GL object, the font
  // texture, the toolkit context, the display connection); also after the host
  // has destroyed the parent window. A tick that finds the window destroyed with
  // its parent closes it by itself.
  void close();
  bool is_open() const;

  // The size in logical pixels, kept at or above the editor's minimum.
  void set_size(params::EditorSize::Size size);
  params::EditorSize::Size size() const;
  // The editor's minimum size and the size it would take for `size`.
  params::EditorSize::Size min_size() const;
  params::EditorSize::Size adjusted(params::EditorSize::Size size) const;

  // The scales the window draws at; others are held at the nearer bound.
  static constexpr float kMinScale = 0.5f;
  static constexpr float kMaxScale = 4.0f;
  // A scale factor that is not a sane number keeps the current one.
  void set_scale(float scale);
  float scale() const;
  // The editor's zoom: the open window's, else the one it opens at (the saved one).
  float zoom() const;
  // Physical pixels per logical pixel: the host's scale times the zoom.
  float pixel_scale() const;

  void set_visible(bool visible);

  // Handles the window's pending events and builds one frame (a burst of clicks
  // shorter than a frame is spread over a few), which goes on the screen only when
  // it draws something else than the frame there, or that one was spoilt (exposed,
  // resized, hidden). Nothing goes on the screen while the window is hidden or not
  // viewable, and frames run then only to take the events that came. Called from
  // the host's timer (and from a run loop's event handler when the connection has
  // input). A drag of the size grip asks the host for the new size from here.
  void tick();

  // The display connection's file descriptor, for a run loop to watch; -1 when closed.
  int connection_fd() const;

 private:
  struct Window;  // the open window, its contexts and its input

  bool start_toolkit();
  void set_up_editor();
  bool build_fonts();
  void run_frames();
  void run_frame(bool may_present);
  bool ask_host(params::EditorSize::Size size);
  void ask_for_size(params::EditorSize::Size wanted);
  void change_zoom(float wanted);
  // The clipboard text and the file drag the editor asked for.
  void serve_window_requests();

  params::Editor& editor_;
  params::ParamGestures& gestures_;
  ResizeCallback request_resize_;
  float scale_ = 1.0f;
  bool visible_ = true;
  bool dragging_ = false;  // inside the window's file drag, which a close waits for
  bool close_after_drag_ = false;
  std::unique_ptr<Window> window_;
};

}  // namespace zelvo::editor_host
