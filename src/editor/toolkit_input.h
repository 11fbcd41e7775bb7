#pragma once

#include <optional>

#include "editor/geometry.h"

namespace zelvo::editor {

// The one place where the toolkit's (Dear ImGui's) input becomes the facts the
// widgets act on. Everything here reads the current context only.

inline constexpr float kPointsPerWheelNotch = 50.0f;

struct Point {
  float x = 0.0f, y = 0.0f;
};

// What a widget's rectangle senses: hover only, clicks, or clicks and drags.
enum class Sense { Hover, Click, ClickAndDrag };

// The facts of one widget in this frame.
struct Interaction {
  bool hovered = false;
  // A primary press and release on the widget without a drag.
  bool clicked = false;
  // This frame's click is the second of a double click.
  bool double_clicked = false;
  // A secondary press and release on the widget without a drag.
  bool secondary_clicked = false;
  // The phases of a primary drag that began on the widget: started once it passes
  // the toolkit's threshold, dragged on every later frame, stopped at release.
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  // Where the pointer is, when the toolkit knows it; where it was pressed on the
  // frame a drag starts.
  std::optional<Point> position;
  // The pointer's movement since the previous frame while dragged.
  Point drag_delta;
};

// Reserves `rect` in the current window as a widget named `id` (unique in it)
// and reads its facts.
Interaction interact(const char* id, const Rect& rect, Sense sense);

// The latest pointer position over the window, if it is over it.
std::optional<Point> pointer_position();

// The frame's vertical wheel movement in points (one notch is 50).
float wheel_points();

bool shift_held();

// Asks the window for the pointer's left-right resize shape in this frame (the
// arrow otherwise).
void show_sideways_cursor();

// The pointer has rested on the last widget long enough for its tooltip.
bool tooltip_due();

// Names the widgets made while it lives apart from others of the same names.
class IdScope {
 public:
  explicit IdScope(const char* name);
  ~IdScope();
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

}  // namespace zelvo::editor
