#pragma once

#include <string_view>

#include "editor/geometry.h"
#include "editor/palette.h"

struct ImFont;

namespace zelvo::editor {

// Drawing into the current window of the current context, in the editor's terms:
// palette colours, outlines inside their rectangle, texts by anchor.

// The colour in the toolkit's form (unpremultiplied, as the toolkit blends it).
unsigned int packed_colour(Rgba colour);

// The editor's font at `size` in the current context's atlas; the atlas's default
// font when the editor's fonts are not there.
ImFont* font_at(float size);
float text_width(std::string_view text, float size);

void fill_rect(const Rect& rect, Rgba colour, float rounding = 0.0f);
// A 1-px outline whose stroke lies inside `rect`.
void outline_rect(const Rect& rect, Rgba colour, float rounding = 0.0f);
// A triangle pointing down, filling `box` from its top edge to its bottom point.
void down_triangle(const Rect& box, Rgba colour);
// A vertical line `width` wide centred on `x`.
void vertical_line(float x, float top, float bottom, float width, Rgba colour);

// Text anchored at its left edge and vertical centre, cut off at `clip_right`.
void text_left(std::string_view text, float size, Rgba colour, float x, float centre_y);
void text_left_clipped(std::string_view text, float size, Rgba colour, float x, float centre_y,
                       float clip_right);
// Text centred on a point on both axes.
void text_centred(std::string_view text, float size, Rgba colour, float centre_x, float centre_y);

}  // namespace zelvo::editor
