#pragma once

#include <imgui.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "editor/geometry.h"
#include "editor/palette.h"
#include "params/param_gestures.h"
#include "platform/native_window.h"

namespace zelvo::test {

// A Dear ImGui context of its own with the editor's theme and fonts and a built
// atlas (no GL), fed with synthetic input one frame at a time.
class ImGuiHarness {
 public:
  // `setup` runs with the fresh context current, before the atlas is built: the
  // editor's theme and fonts unless another is given.
  using Setup = std::function<void(float scale)>;
  explicit ImGuiHarness(float width = 840.0f, float height = 518.0f, float scale = 1.0f,
                        const Setup& setup = {});
  ~ImGuiHarness();
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  // Runs one frame around `body`, with this context current, and keeps its draw data.
  void frame(const std::function<void()>& body);
  // Frames with nothing new, as time passes.
  void idle(int frames, const std::function<void()>& body);

  void move_to(float x, float y) { pointer_ = ImVec2(x, y); }
  void move_by(float dx, float dy) { pointer_ = ImVec2(pointer_.x + dx, pointer_.y + dy); }
  void leave() { pointer_ = ImVec2(-FLT_MAX, -FLT_MAX); }
  void press(int button = 0) { down_[button] = true; }
  void release(int button = 0) { down_[button] = false; }
  void set_shift(bool held) { shift_ = held; }
  void set_ctrl(bool held) { ctrl_ = held; }
  // The key-state slot the window keeps a key in (io.KeysDown).
  void set_key(int slot, bool down) { keys_[slot] = down; }
  // A key pressed and released over two frames, as the window feeds it.
  void tap(platform::Key key, const std::function<void()>& body);
  // Text typed: its characters reach the toolkit in the next frame.
  void type(const std::string& text) { typed_ += text; }
  // Wheel notches for the next frame only.
  void wheel(float notches) { wheel_ = notches; }

  // A press and release at (x, y) over two frames.
  void click(float x, float y, const std::function<void()>& body, int button = 0);
  // Two clicks in quick succession.
  void double_click(float x, float y, const std::function<void()>& body);
  // Press at `from`, move in `steps` frames to `to`, release.
  void drag(float from_x, float from_y, float to_x, float to_y, int steps,
            const std::function<void()>& body);

  ImGuiContext* context() const { return context_; }

  // What the last frame drew: solid axis-aligned rectangles of one colour, in
  // drawing order, and every vertex colour within a rectangle.
  struct SolidRect {
    editor::Rect rect;
    unsigned int colour;
  };
  const std::vector<SolidRect>& solid_rects() const { return solid_rects_; }
  std::vector<SolidRect> solid_rects_in(const editor::Rect& area, editor::Rgba colour) const;
  bool drew_colour_in(const editor::Rect& area, editor::Rgba colour) const;
  // The smallest rectangle that holds every vertex the last frame drew.
  editor::Rect drawn_bounds() const;

 private:
  void capture_draw_data();

  ImGuiContext* context_;
  ImVec2 pointer_{-FLT_MAX, -FLT_MAX};
  bool down_[5] = {};
  bool shift_ = false;
  bool ctrl_ = false;
  bool keys_[64] = {};
  float wheel_ = 0.0f;
  std::string typed_;
  std::vector<SolidRect> solid_rects_;
  std::vector<ImDrawVert> vertices_;
};

// Records every gesture ("begin id", "set id", "end id") with the values set, and
// applies the values.
class RecordingGestures final : public params::ParamGestures {
 public:
  std::vector<std::string> calls;
  std::vector<float> values;
  void begin_edit(params::Param& param) override { calls.push_back("begin " + param.id()); }
  void set_normalized(params::Param& param, float normalized) override {
    calls.push_back("set " + param.id());
    values.push_back(normalized);
    param.set_normalized(normalized);
  }
  void end_edit(params::Param& param) override { calls.push_back("end " + param.id()); }
  void clear() {
    calls.clear();
    values.clear();
  }
};

}  // namespace zelvo::test
