#pragma once

#include <optional>

#include "params/editor_size.h"
#include "platform/native_window.h"

struct ImDrawList;

namespace zelvo::editor_host {

// The triangle in the window's bottom-right corner that resizes the window: a
// primary-button drag on it asks for the window's size at the drag's start plus
// the pointer's travel. Works in logical pixels.
class SizeGrip {
 public:
  static constexpr float kSide = 16.0f;

  // Takes the press on the grip and the rest of its drag (true: the toolkit must
  // not see the event); follows pointer moves for the drag and the hover colour.
  bool handle(const platform::WindowEvent& event, float scale, params::EditorSize::Size window);
  bool dragging() const { return dragging_; }
  // The diagonal shape while the pointer is on the grip or drags it.
  std::optional<platform::PointerShape> cursor() const;

  // The size the drag asks for, once each time it changes.
  std::optional<params::EditorSize::Size> take_request();

  void draw(ImDrawList& draw_list, float width, float height) const;

 private:
  bool on_grip(float x, float y) const;
  void follow(float x, float y);

  params::EditorSize::Size window_{0, 0};
  bool dragging_ = false;
  bool hovered_ = false;
  float start_x_ = 0.0f;
  float start_y_ = 0.0f;
  params::EditorSize::Size start_size_{0, 0};
  std::optional<params::EditorSize::Size> wanted_;
  bool asked_ = false;  // `wanted_` has been handed out
};

}  // namespace zelvo::editor_host
