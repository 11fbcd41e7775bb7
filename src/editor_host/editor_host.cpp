#include "editor_host/editor_host.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/window_limits.h"
#include "editor_host/presented_frame.h"
#include "editor_host/size_grip.h"
#include "editor_host/toolkit_input.h"
#include "platform/gl/gl_frame.h"
#include "platform/native_window.h"

namespace zelvo::editor_host {

using base::PixelSize;
using base::kLargestWindowSide;
using params::Editor;
using params::EditorInput;
using params::EditorSize;
using params::ParamGestures;
using params::nearest_editor_zoom;
using platform::NativeWindow;
using platform::PointerShape;
using platform::WindowEvent;
using platform::clear_frame;
using platform::open_native_window;
namespace window_event = platform::window_event;

namespace {

// A burst of quick clicks spreads over a few frames of one tick, and the rest
// over the next ticks.
constexpr int kMostFramesPerTick = 4;
constexpr std::size_t kMostWaitingEvents = 4096;

// Makes a toolkit context current and gives the previous one back.
class ToolkitContextScope {
 public:
  explicit ToolkitContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ToolkitContextScope() { ImGui::SetCurrentContext(previous_); }
  ToolkitContextScope(const ToolkitContextScope&) = delete;
  ToolkitContextScope& operator=(const ToolkitContextScope&) = delete;

 private:
  ImGuiContext* previous_;
};

// The window's GL context, current for as long as this lives (when it could be made so).
class CurrentGlScope {
 public:
  explicit CurrentGlScope(NativeWindow& window)
      : window_(window), current_(window.make_current()) {}
  ~CurrentGlScope() {
    if (current_) window_.release_current();
  }
  CurrentGlScope(const CurrentGlScope&) = delete;
  CurrentGlScope& operator=(const CurrentGlScope&) = delete;
  explicit operator bool() const { return current_; }

 private:
  NativeWindow& window_;
  bool current_;
};

PixelSize physical_size_of(EditorSize::Size logical, float scale) {
  const auto side = [&](std::uint32_t pixels) {
    const double scaled = std::round(static_cast<double>(pixels) * static_cast<double>(scale));
    return static_cast<std::uint32_t>(
        std::clamp(scaled, 1.0, static_cast<double>(kLargestWindowSide)));
  };
  return {side(logical.width), side(logical.height)};
}

EditorSize::Size logical_size_of(PixelSize physical, float scale) {
  return {static_cast<std::uint32_t>(std::lround(static_cast<float>(physical.width) / scale)),
          static_cast<std::uint32_t>(std::lround(static_cast<float>(physical.height) / scale))};
}

PointerShape shape_of(ImGuiMouseCursor cursor) {
  switch (cursor) {
    case ImGuiMouseCursor_ResizeEW:
      return PointerShape::ResizeHorizontal;
    case ImGuiMouseCursor_ResizeNWSE:
      return PointerShape::ResizeDiagonal;
    default:
      return PointerShape::Arrow;
  }
}

bool is_destroyed(const WindowEvent& event) {
  return std::holds_alternative<window_event::Destroyed>(event);
}

// After these the screen no longer shows the last frame as it was presented.
bool spoils_picture(const WindowEvent& event) {
  return std::holds_alternative<window_event::Exposed>(event) ||
         std::holds_alternative<window_event::Resized>(event);
}

}  // namespace

struct EditorHost::Window {
  std::unique_ptr<NativeWindow> native;
  ImGuiContext* toolkit = nullptr;
  bool renderer_ready = false;  // the toolkit's GL backend is initialised
  bool fonts_stale = false;     // the scale or zoom changed since the fonts were built
  float zoom = 1.0f;            // the editor's, one of kEditorZooms
  ToolkitInput input;
  SizeGrip grip;
  std::vector<WindowEvent> waiting;  // events not yet taken by a frame
  EditorInput frame_input;
  std::chrono::steady_clock::time_point last_frame = std::chrono::steady_clock::now();
  // A frame is put on the screen only when it draws something else than the one
  // there, or when the one there is gone or spoilt.
  PresentedFrame presented;
  bool present_due = true;
  bool shown = false;  // visible and viewable at the last tick
};

EditorHost::EditorHost(Editor& editor, ParamGestures& gestures, ResizeCallback request_resize)
    : editor_(editor), gestures_(gestures), request_resize_(std::move(request_resize)) {}

EditorHost::~EditorHost() { close(); }

bool EditorHost::open(std::uintptr_t parent, float scale) {
  close();
  set_scale(scale);
  try {
    const EditorSize::Size logical = adjusted(size());
    auto window = std::make_unique<Window>();
    window->zoom = zoom();
    window->native = open_native_window(parent, physical_size_of(logical, pixel_scale()));
    if (window->native == nullptr) return false;
    window_ = std::move(window);
    if (!start_toolkit()) {
      close();
      return false;
    }
    editor_.size().set(logical.width, logical.height);
    editor_.size().open.store(true);
    window_->native->set_visible(visible_);
    return true;
  } catch (...) {
    // An editor that throws in its setup gets no window.
    close();
    return false;
  }
}

bool EditorHost::start_toolkit() {
  Window& window = *window_;
  const CurrentGlScope gl(*window.native);
  if (!gl) return false;
  window.toolkit = ImGui::CreateContext();
  const ToolkitContextScope scope(window.toolkit);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendPlatformName = "zelvo_editor_host";
  ToolkitInput::map_keys(io);
  window.renderer_ready = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!window.renderer_ready) return false;
  set_up_editor();
  return ImGui_ImplOpenGL3_CreateDeviceObjects();
}

// With the window's contexts current: the editor's theme and fonts at the pixel
// scale, on a fresh style and atlas.
void EditorHost::set_up_editor() {
  ImGui::GetIO().Fonts->Clear();
  // The editor sets its theme on a fresh style, also when only the scale changed.
  ImGui::GetStyle() = ImGuiStyle();
  editor_.setup(pixel_scale());
  window_->fonts_stale = false;
  window_->present_due = true;  // the same draw data now samples other glyphs
}

// After a change of scale or zoom: the fonts and their texture anew. Only the
// texture depends on the scale (making the shaders anew too left the window
// black under Mesa).
bool EditorHost::build_fonts() {
  set_up_editor();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  return ImGui_ImplOpenGL3_CreateFontsTexture();
}

void EditorHost::close() {
  if (!window_) return;
  // The system's drag (Windows) still uses the window: it closes once that ends.
  if (dragging_) {
    close_after_drag_ = true;
    return;
  }
  Window& window = *window_;
  if (window.toolkit != nullptr) {
    // When our context cannot be made current none is, the deletes below do
    // nothing, and destroying our context frees its objects all the same.
    window.native->make_current_detached();
    {
      const ToolkitContextScope scope(window.toolkit);
      if (window.renderer_ready) ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(window.toolkit);
    window.toolkit = nullptr;
    window.native->release_current();
  }
  window_.reset();
  editor_.size().open.store(false);
}

bool EditorHost::is_open() const { return window_ != nullptr; }

EditorSize::Size EditorHost::min_size() const { return editor_.min_size(); }

EditorSize::Size EditorHost::adjusted(EditorSize::Size size) const {
  const EditorSize::Size least = min_size();
  const auto most =
      static_cast<std::uint32_t>(static_cast<float>(kLargestWindowSide) / pixel_scale());
  const auto clamp_side = [&](std::uint32_t side, std::uint32_t smallest) {
    return std::clamp(side, smallest, std::max(smallest, most));
  };
  return {clamp_side(size.width, least.width), clamp_side(size.height, least.height)};
}

void EditorHost::set_size(EditorSize::Size size) {
  const EditorSize::Size kept = adjusted(size);
  editor_.size().set(kept.width, kept.height);
  if (window_) window_->native->resize(physical_size_of(kept, pixel_scale()));
}

EditorSize::Size EditorHost::size() const { return editor_.size().get(); }

void EditorHost::set_scale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.0f) return;
  const float kept = std::clamp(scale, kMinScale, kMaxScale);
  if (kept == scale_) return;
  scale_ = kept;
  if (window_) window_->fonts_stale = true;
  // The logical size stays (within what the new scale allows); the window's
  // physical size follows the scale.
  set_size(size());
}

float EditorHost::scale() const { return scale_; }

float EditorHost::zoom() const { return window_ ? window_->zoom : editor_.size().zoom(); }

float EditorHost::pixel_scale() const { return scale_ * zoom(); }

void EditorHost::set_visible(bool visible) {
  visible_ = visible;
  if (window_) window_->native->set_visible(visible);
}

int EditorHost::connection_fd() const { return window_ ? window_->native->connection_fd() : -1; }

void EditorHost::tick() {
  // (A host's timer may fire inside the system's drag loop on Windows: the frames
  // go on, and nothing waits to be served then.)
  if (!window_) return;
  std::optional<EditorSize::Size> wanted;
  try {
    Window& window = *window_;
    window.native->poll(window.waiting);
    const bool destroyed = std::any_of(window.waiting.begin(), window.waiting.end(), is_destroyed);
    if (destroyed || !window.native->alive()) {
      // The host destroyed the parent: release everything now.
      close();
      return;
    }
    if (window.waiting.size() > kMostWaitingEvents) {
      window.waiting.erase(window.waiting.begin(),
                           window.waiting.end() - static_cast<std::ptrdiff_t>(kMostWaitingEvents));
    }
    const bool shown = visible_ && window.native->viewable();
    // Back on the screen: what it showed before is gone.
    if (shown && !window.shown) window.present_due = true;
    window.shown = shown;
    // Out of sight, frames run only to take what came (the releases of a drag
    // cut off, a paste, a drop) and put nothing on the screen.
    if (shown || !window.waiting.empty()) {
      const ToolkitContextScope scope(window.toolkit);
      run_frames();
    }
    wanted = window.grip.take_request();
  } catch (...) {
    // A frame that throws leaves the toolkit's frame half done: give the window up.
    close();
    return;
  }
  if (wanted) ask_for_size(*wanted);
  if (const std::optional<float> zoom = editor_.take_zoom_request(); zoom && window_) {
    change_zoom(*zoom);
  }
  serve_window_requests();
}

void EditorHost::serve_window_requests() {
  params::WindowRequests requests = editor_.take_window_requests();
  if (!window_) return;
  if (requests.clipboard_text) window_->native->copy_text(*requests.clipboard_text);
  if (requests.file_drag) {
    dragging_ = true;
    window_->native->start_file_drag(*requests.file_drag);
    dragging_ = false;
    if (std::exchange(close_after_drag_, false)) close();
  }
}

// Takes the waiting events in frames of their own (see ToolkitInput) and presents
// the last frame when it differs from the one on the screen.
void EditorHost::run_frames() {
  Window& window = *window_;
  std::size_t next = 0;
  for (int frame = 1;; ++frame) {
    window.input.begin_frame();
    ImGuiIO& io = ImGui::GetIO();
    while (next < window.waiting.size()) {
      const WindowEvent& event = window.waiting[next];
      if (spoils_picture(event)) window.present_due = true;
      const float per_unit = pixel_scale();
      if (window.grip.handle(event, per_unit, logical_size_of(window.native->size(), per_unit))) {
        ++next;
        continue;
      }
      if (!window.input.fits(event)) break;
      window.input.apply(event, per_unit, io, window.frame_input);
      ++next;
    }
    const bool last = next == window.waiting.size() || frame == kMostFramesPerTick;
    run_frame(last && window.shown);
    if (last) break;
  }
  window.waiting.erase(window.waiting.begin(),
                       window.waiting.begin() + static_cast<std::ptrdiff_t>(next));
}

void EditorHost::run_frame(bool may_present) {
  Window& window = *window_;
  if (window.fonts_stale) {
    const CurrentGlScope gl(*window.native);
    if (!gl) return;
    if (!build_fonts()) throw std::runtime_error("no font texture");
  }
  ImGuiIO& io = ImGui::GetIO();
  const PixelSize pixels = window.native->size();
  const float pixels_per_unit = pixel_scale();
  io.DisplaySize = ImVec2(static_cast<float>(pixels.width) / pixels_per_unit,
                          static_cast<float>(pixels.height) / pixels_per_unit);
  io.DisplayFramebufferScale = ImVec2(pixels_per_unit, pixels_per_unit);
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::duration<float> elapsed = now - window.last_frame;
  window.last_frame = now;
  io.DeltaTime = std::max(elapsed.count(), 1.0e-4f);

  // No ImGui_ImplOpenGL3_NewFrame: all it does is make the device objects that
  // build_fonts has made, and GL is current only when a frame is presented.
  ImGui::NewFrame();
  window.frame_input.native_window = window.native->drop_target_handle();
  window.frame_input.zoom = window.zoom;
  editor_.frame(window.frame_input, gestures_);
  window.frame_input.dropped_files.clear();
  window.frame_input.pasted_texts.clear();
  window.frame_input.file_drag_ended.reset();
  window.grip.draw(*ImGui::GetForegroundDrawList(), io.DisplaySize.x, io.DisplaySize.y);
  window.native->set_cursor(window.grip.cursor().value_or(shape_of(ImGui::GetMouseCursor())));
  ImGui::Render();
  if (!may_present) return;
  const ImDrawData& frame = *ImGui::GetDrawData();
  if (!window.present_due && window.presented.same_as(frame)) return;
  const CurrentGlScope gl(*window.native);
  if (!gl) return;
  clear_frame(pixels);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  window.native->swap_buffers();
  window.presented.keep(frame);
  window.present_due = false;
}

// Asks the host to make the window `size` (logical pixels at the current zoom).
bool EditorHost::ask_host(EditorSize::Size size) {
  EditorSize& recorded = editor_.size();
  recorded.pending_request.store(EditorSize::pack(size.width, size.height));
  bool granted = false;
  try {
    granted = request_resize_ && request_resize_(size);
  } catch (...) {
    granted = false;
  }
  recorded.pending_request.store(0);
  return granted;
}

// Asks the host for the size the grip was dragged to; a granted size is recorded.
void EditorHost::ask_for_size(EditorSize::Size wanted) {
  const EditorSize::Size asked = adjusted(wanted);
  const EditorSize::Size now = size();
  if (asked.width == now.width && asked.height == now.height) return;
  if (ask_host(asked)) set_size(asked);
}

// The same logical size at the new zoom takes other physical pixels: the host is
// asked for them. A host that refuses keeps the window's pixels, and the layout
// takes the logical size they hold at the new zoom, unless that is below the
// editor's minimum: then the zoom stays as it was.
void EditorHost::change_zoom(float wanted) {
  Window& window = *window_;
  const float before = window.zoom;
  const EditorSize::Size logical = size();
  const PixelSize pixels = window.native->size();
  window.zoom = nearest_editor_zoom(wanted);
  if (window.zoom == before) return;
  const EditorSize::Size asked = adjusted(logical);
  if (ask_host(asked)) {
    set_size(asked);
  } else {
    const EditorSize::Size least = min_size();
    const float per_unit = pixel_scale();
    const auto holds = [&](std::uint32_t pixels_across, std::uint32_t least_units) {
      return static_cast<float>(pixels_across) >= static_cast<float>(least_units) * per_unit;
    };
    if (!holds(pixels.width, least.width) || !holds(pixels.height, least.height)) {
      window.zoom = before;
      return;
    }
    const EditorSize::Size held = logical_size_of(pixels, per_unit);
    editor_.size().set(held.width, held.height);
  }
  editor_.size().set_zoom(window.zoom);
  window.fonts_stale = true;
}

}  // namespace zelvo::editor_host
