#pragma once

#include <optional>

#include "editor/geometry.h"

namespace zelvo::editor {

// The editor's zoom for small text, one of the window's zooms (params::kEditorZooms):
// the one this frame is drawn at, and the one the user chose, which the window
// takes after the frame.
class EditorZoom {
 public:
  void begin_frame(float shown) { shown_ = shown; }
  float shown() const { return shown_; }

  void choose(float zoom);
  // The choice `steps` places away from the shown zoom, stopping at the ends.
  void step(int steps);
  // Ctrl + wheel over the window (a step a notch) and Ctrl + plus / minus (a step
  // a press). The wheel is taken from the frame: nothing under the pointer turns.
  void take_shortcuts();

  std::optional<float> take_chosen();

 private:
  float shown_ = 1.0f;
  float wheel_notches_ = 0.0f;  // a fraction of a notch that is not yet a step
  std::optional<float> chosen_;
};

// The version badge as the zoom's menu: a click opens the five zooms below it,
// the shown one marked.
void zoom_menu_on(const Rect& badge, EditorZoom& zoom);

}  // namespace zelvo::editor
