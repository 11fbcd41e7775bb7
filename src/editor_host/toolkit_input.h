#pragma once

#include <bitset>

#include "params/editor.h"
#include "platform/native_window.h"

struct ImGuiIO;

namespace zelvo::editor_host {

// Feeds a window's events into a Dear ImGui context. Version 1.86 keeps input as
// state, not as a queue, so events are taken one frame's worth at a time: a button
// or key that changes twice, or a pointer that moves after a button changed, waits
// for the next frame. A click shorter than a frame thus still arrives as a press
// and then a release, at the place it happened, and a click, a key or a turn of
// the wheel with the modifiers held as it happened.
class ToolkitInput {
 public:
  // Points the toolkit's keys at the key-state slots this class fills.
  static void map_keys(ImGuiIO& io);

  void begin_frame();
  // False when `event` must wait for the next frame.
  bool fits(const platform::WindowEvent& event) const;
  // Positions are divided by `scale` (physical to logical pixels); pastes and
  // drops go to `input`.
  void apply(const platform::WindowEvent& event, float scale, ImGuiIO& io,
             params::EditorInput& input);

 private:
  // A button, a key or the wheel changed in this frame: it goes with the
  // modifiers as they are.
  bool pressed_anything() const;

  unsigned int buttons_changed_ = 0;
  bool wheel_turned_ = false;
  platform::Modifiers modifiers_;  // as the toolkit has them
  std::bitset<static_cast<std::size_t>(platform::Key::Count)> keys_changed_;
};

}  // namespace zelvo::editor_host
