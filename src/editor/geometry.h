#pragma once

namespace zelvo::editor {

// An axis-aligned rectangle in logical points, y growing downwards.
struct Rect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

  static Rect sized(float x, float y, float width, float height) {
    return {x, y, x + width, y + height};
  }
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  float centre_x() const { return (x0 + x1) * 0.5f; }
  float centre_y() const { return (y0 + y1) * 0.5f; }
  bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool inside(const Rect& outer) const {
    return x0 >= outer.x0 && y0 >= outer.y0 && x1 <= outer.x1 && y1 <= outer.y1;
  }
  Rect inset(float left, float top, float right, float bottom) const {
    return {x0 + left, y0 + top, x1 - right, y1 - bottom};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Places items left to right on a row of a fixed height, each centred vertically
// on the row, with a fixed gap between neighbours; items may also be placed
// against the row's right end.
class RowFlow {
 public:
  RowFlow(float x, float y, float right, float height, float spacing)
      : cursor_(x), y_(y), right_(right), height_(height), spacing_(spacing) {}

  Rect next(float width, float height) {
    const Rect rect = Rect::sized(cursor_, y_ + (height_ - height) * 0.5f, width, height);
    cursor_ += width + spacing_;
    return rect;
  }
  void skip(float gap) { cursor_ += gap; }
  Rect at_right_end(float width, float height) const {
    return Rect::sized(right_ - width, y_ + (height_ - height) * 0.5f, width, height);
  }
  float cursor() const { return cursor_; }

 private:
  float cursor_, y_, right_, height_, spacing_;
};

// Places rows top to bottom with a fixed gap between them.
class ColumnFlow {
 public:
  ColumnFlow(float x, float y, float spacing) : x_(x), cursor_(y), spacing_(spacing) {}

  // The next row's top edge; the row is `height` high.
  float next(float height) {
    const float top = cursor_;
    cursor_ += height + spacing_;
    return top;
  }
  Rect next_rect(float width, float height) { return Rect::sized(x_, next(height), width, height); }
  void skip(float gap) { cursor_ += gap; }
  float x() const { return x_; }

 private:
  float x_, cursor_, spacing_;
};

}  // namespace zelvo::editor
