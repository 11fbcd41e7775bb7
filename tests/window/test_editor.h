#pragma once

#include <imgui.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "params/editor.h"

namespace zelvo::test {

// What one frame of the test editor saw of its toolkit context.
struct FrameSeen {
  ImGuiContext* context = nullptr;
  ImVec2 display_size;
  ImVec2 framebuffer_scale;
  ImVec2 pointer;
  bool down[3] = {false, false, false};
  bool clicked[3] = {false, false, false};
  float wheel = 0.0f;
  float wheel_horizontal = 0.0f;
  bool ctrl = false;
  bool shift = false;
  bool tab_pressed = false;
  bool plus_pressed = false;
  bool minus_pressed = false;
  float delta_time = 0.0f;
  float zoom = 0.0f;  // the window's
};

// A small editor of known looks: its window filled with kBackground, a red and a
// green block at known logical places, optionally many more widgets to make a
// frame as busy as a real editor's. It records what every frame saw.
class TestEditor final : public params::Editor {
 public:
  static constexpr unsigned kBackground[3] = {15, 18, 24};
  struct Block {
    float left, top, right, bottom;
    unsigned rgb[3];
  };
  static constexpr Block kRed = {100, 100, 200, 150, {230, 20, 20}};
  static constexpr Block kGreen = {300, 100, 400, 150, {20, 200, 40}};

  explicit TestEditor(bool busy = false) : busy_(busy) {}

  params::EditorSize& size() override { return size_; }
  params::EditorSize::Size min_size() const override { return {760, 480}; }
  void setup(float scale) override;
  std::chrono::milliseconds frame(const params::EditorInput& input,
                                  params::ParamGestures&) override;
  std::optional<float> take_zoom_request() override { return std::exchange(zoom_request, {}); }

  // A value every frame shows, as a meter does: a bar this many logical pixels
  // wide under the red block (none at 0).
  float level = 0.0f;

  std::vector<float> setups;  // the scale of every setup
  std::vector<FrameSeen> frames;
  std::vector<std::string> pasted;
  std::vector<std::optional<std::filesystem::path>> dropped;
  std::u32string typed;
  // The pointer's shape every frame asks for.
  ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
  // A zoom the user chose, for the window to take.
  std::optional<float> zoom_request;

 private:
  params::EditorSize size_{840, 518};
  bool busy_;
};

}  // namespace zelvo::test
