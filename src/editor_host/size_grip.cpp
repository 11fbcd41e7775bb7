/*
 * Turns a press on the corner triangle, and the moves that follow it, into sizes to ask for.
 * handle() notes the window's size and passes positions to follow(), which works out the wanted
 * size from where the drag began. take_request() hands out the latest wanted size once, so several
 * moves between two calls of it end in a single request.
 */
#include "editor_host/size_grip.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace zelvo::editor_host {

using params::EditorSize;
using platform::PointerShape;
using platform::WindowEvent;

// In a 400 by 300 window the corner square starts at (384, 284). The point (392, 292) gives 8 + 8
// = 16 and is on the grip; (390, 290) gives 12 and is not.
bool SizeGrip::on_grip(float x, float y) const {
  const float left = static_cast<float>(window_.width) - kSide;
  const float top = static_cast<float>(window_.height) - kSide;
  // Below the diagonal from the corner's top-right to its bottom-left.
  return x >= left && y >= top && (x - left) + (y - top) >= kSide;
}

void SizeGrip::follow(float x, float y) {
  hovered_ = on_grip(x, y);
  if (!dragging_) return;
  // Clamped before the cast, because converting a negative floating value to an unsigned integer
  // is undefined. From 600, a travel of 30.6 gives 631 and one of -700 gives 0.
  const auto grown = [](std::uint32_t start, float travel) {
    const double wanted = std::round(static_cast<double>(start) + static_cast<double>(travel));
    return static_cast<std::uint32_t>(std::clamp(wanted, 0.0, 1.0e6));
  };
  const EditorSize::Size wanted{grown(start_size_.width, x - start_x_),
                                grown(start_size_.height, y - start_y_)};
  const bool changed =
      !wanted_ || wanted_->width != wanted.width || wanted_->height != wanted.height;
  if (!changed) return;
  wanted_ = wanted;
  asked_ = false;
}

bool SizeGrip::handle(const WindowEvent& event, float scale, EditorSize::Size window) {
  using namespace platform::window_event;
  window_ = window;
  if (const auto* moved = std::get_if<PointerMoved>(&event)) {
    follow(moved->x / scale, moved->y / scale);
    return false;
  }
  if (std::holds_alternative<PointerLeft>(event)) {
    hovered_ = false;
    return false;
  }
  const auto* button = std::get_if<ButtonChanged>(&event);
  if (button == nullptr || button->button != 0) return false;
  const float x = button->x / scale;
  const float y = button->y / scale;
  if (button->down) {
    if (!on_grip(x, y)) return false;
    dragging_ = true;
    start_x_ = x;
    start_y_ = y;
    start_size_ = window;
    wanted_.reset();
    asked_ = false;
    return true;
  }
  if (!dragging_) return false;
  // The release's own position still counts, so this runs while dragging_ is set: follow() would
  // otherwise return early. The wanted size outlives the drag, for take_request() to fetch.
  follow(x, y);
  dragging_ = false;
  return true;
}

std::optional<PointerShape> SizeGrip::cursor() const {
  if (dragging_ || hovered_) return PointerShape::ResizeDiagonal;
  return std::nullopt;
}

std::optional<EditorSize::Size> SizeGrip::take_request() {
  if (!wanted_ || asked_) return std::nullopt;
  asked_ = true;
  return wanted_;
}

void SizeGrip::draw(ImDrawList& draw_list, float width, float height) const {
  const ImGuiCol colour = dragging_  ? ImGuiCol_ResizeGripActive
                          : hovered_ ? ImGuiCol_ResizeGripHovered
                                     : ImGuiCol_ResizeGrip;
  draw_list.AddTriangleFilled(ImVec2(width, height - kSide), ImVec2(width, height),
                              ImVec2(width - kSide, height), ImGui::GetColorU32(colour));
}

}  // namespace zelvo::editor_host
