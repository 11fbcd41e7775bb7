/*
 * Translates the editor's rectangles, colours and text anchors into Dear ImGui draw-list calls.
 * Shapes and texts go to the window that is current at the call, so one must be open, and later
 * calls paint over earlier ones. Measuring and drawing both take their font from `font_at`, which
 * is what keeps centred text centred.
 */
#include "editor/painter.h"

#include <imgui.h>

#include <cfloat>

namespace zelvo::editor {
namespace {

ImVec2 top_left(const Rect& rect) { return {rect.x0, rect.y0}; }
ImVec2 bottom_right(const Rect& rect) { return {rect.x1, rect.y1}; }

ImDrawList& draw_list() { return *ImGui::GetWindowDrawList(); }

void draw_text(std::string_view text, float size, Rgba colour, ImVec2 position,
               const ImVec4* clip) {
  // An empty view may hold a null pointer, so it stops before its data is used.
  if (text.empty()) return;
  // The end pointer is passed because a string_view need not end in a zero byte; the 0.0f turns
  // wrapping off.
  draw_list().AddText(font_at(size), size, position, packed_colour(colour), text.data(),
                      text.data() + text.size(), 0.0f, clip);
}

}  // namespace

unsigned int packed_colour(Rgba colour) { return IM_COL32(colour.r, colour.g, colour.b, colour.a); }

ImFont* font_at(float size) {
  // The editor adds its fonts in the order of font_size::all; a context set up
  // otherwise draws with whatever it has.
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  if (fonts.Size >= static_cast<int>(font_size::all.size())) {
    for (std::size_t i = 0; i < font_size::all.size(); ++i) {
      // Exact comparison works because callers pass the font_size constants themselves: 9.0f is
      // found at index 2 and takes the third font. A size not in the list falls through to the
      // current font.
      if (font_size::all[i] == size) return fonts[static_cast<int>(i)];
    }
  }
  return ImGui::GetFont();
}

float text_width(std::string_view text, float size) {
  if (text.empty()) return 0.0f;
  return font_at(size)
      ->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
      .x;
}

void fill_rect(const Rect& rect, Rgba colour, float rounding) {
  draw_list().AddRectFilled(top_left(rect), bottom_right(rect), packed_colour(colour), rounding);
}

void outline_rect(const Rect& rect, Rgba colour, float rounding) {
  // The toolkit strokes half a pixel inside the corners it is given.
  draw_list().AddRect(top_left(rect), bottom_right(rect), packed_colour(colour), rounding, 0, 1.0f);
}

void down_triangle(const Rect& box, Rgba colour) {
  draw_list().AddTriangleFilled({box.x0, box.y0}, {box.x1, box.y0}, {box.centre_x(), box.y1},
                                packed_colour(colour));
}

void vertical_line(float x, float top, float bottom, float width, Rgba colour) {
  // A width of 2 at x = 10 covers 9 to 11.
  const float half = width * 0.5f;
  draw_list().AddRectFilled({x - half, top}, {x + half, bottom}, packed_colour(colour));
}

void text_left(std::string_view text, float size, Rgba colour, float x, float centre_y) {
  draw_text(text, size, colour, {x, centre_y - size * 0.5f}, nullptr);
}

void text_left_clipped(std::string_view text, float size, Rgba colour, float x, float centre_y,
                       float clip_right) {
  // The clip box reaches one full size above and below the centre, twice the text's height, so
  // that only the right edge cuts and descenders stay whole.
  const ImVec4 clip(x, centre_y - size, clip_right, centre_y + size);
  draw_text(text, size, colour, {x, centre_y - size * 0.5f}, &clip);
}

void text_centred(std::string_view text, float size, Rgba colour, float centre_x, float centre_y) {
  // The toolkit places text by its top left corner, so the width is needed first: 30 wide around
  // 100 starts at 85.
  const float width = text_width(text, size);
  draw_text(text, size, colour, {centre_x - width * 0.5f, centre_y - size * 0.5f}, nullptr);
}

}  // namespace zelvo::editor
