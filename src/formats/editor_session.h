#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "editor_host/editor_host.h"
#include "formats/instance_core.h"
#include "params/editor_size.h"

namespace zelvo::formats {

// One editor window as a format wrapper drives it: the window host made for one
// open gui or view of an instance, with sizes in the host's physical pixels (CLAP
// on X11 and Win32, VST3 off macOS; the editor's zoom times the host's scale per
// logical pixel), the editor's frames and the plug-in's
// main-thread work from the host's timer. The editor object and its gestures are
// the instance core's. Runs on the host's GUI (main) thread only.
class EditorSession {
 public:
  // How often the host's timer must call tick.
  static constexpr std::chrono::milliseconds kFrameInterval{16};

  // Asks the host to make its window this many physical pixels; true when it did.
  using ResizeCallback = std::function<bool(params::EditorSize::Size)>;

  EditorSession(InstanceCore& core, ResizeCallback request_resize);
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // Opens the window in `parent` at the current scale; false, with nothing open,
  // when it cannot.
  bool open(std::uintptr_t parent);
  void close();
  bool is_open() const;

  // False, with the scale kept, for a factor outside the window host's range
  // (EditorHost::kMinScale to kMaxScale, NaN included): the scale is applied exactly
  // as asked or not at all.
  bool set_scale(double scale);
  float scale() const;

  // Physical pixels.
  params::EditorSize::Size size() const;
  // The nearest size the editor takes: whole logical pixels, at least its minimum,
  // at most the maximum.
  params::EditorSize::Size adjusted(params::EditorSize::Size size) const;
  // Resizes to the adjusted size; false when that is not the size asked for.
  bool set_size(params::EditorSize::Size size);

  void set_visible(bool visible);

  // One frame of the window and the plug-in's main-thread work.
  void tick();
  int connection_fd() const;

 private:
  params::EditorSize::Size physical(params::EditorSize::Size logical) const;
  params::EditorSize::Size logical(params::EditorSize::Size physical) const;
  params::EditorSize::Size kept_logical(params::EditorSize::Size physical) const;

  InstanceCore& core_;
  ResizeCallback request_resize_;
  editor_host::EditorHost host_;
};

}  // namespace zelvo::formats
