#include "editor/toolkit_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace zelvo::editor {
namespace {

constexpr int kPrimary = ImGuiMouseButton_Left;
constexpr int kSecondary = ImGuiMouseButton_Right;
constexpr float kTooltipDelay = 0.5f;  // seconds

// The press of `button` moved no farther than the drag threshold.
bool stayed_put(const ImGuiIO& io, int button) {
  return io.MouseDragMaxDistanceSqr[button] < io.MouseDragThreshold * io.MouseDragThreshold;
}

void read_drag(Interaction& facts, ImGuiID item) {
  // Whether the drag has passed its threshold lives in the window's storage, so
  // that each context keeps its own.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImHashStr("drag", 0, item);
  const bool was_dragging = storage->GetBool(key, false);
  const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(kPrimary);
  if (dragging) {
    facts.drag_started = !was_dragging;
    if (facts.drag_started) {
      // A drag starts where it was pressed, though it is seen only once past the
      // threshold: what the press aimed at is what the drag takes.
      const ImVec2 pressed_at = ImGui::GetIO().MouseClickedPos[kPrimary];
      facts.position = Point{pressed_at.x, pressed_at.y};
    }
    facts.dragged = was_dragging;
    if (facts.dragged) {
      const ImVec2 delta = ImGui::GetIO().MouseDelta;
      facts.drag_delta = {delta.x, delta.y};
    }
    storage->SetBool(key, true);
  } else if (was_dragging && !ImGui::IsItemActive()) {
    facts.drag_stopped = true;
    storage->SetBool(key, false);
  }
}

}  // namespace

Interaction interact(const char* id, const Rect& rect, Sense sense) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetCursorScreenPos(ImVec2(rect.x0, rect.y0));
  const ImVec2 size(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f));
  Interaction facts;
  facts.position = pointer_position();
  if (sense == Sense::Hover) {
    ImGui::Dummy(size);
    facts.hovered = ImGui::IsItemHovered();
    return facts;
  }

  const bool released_on_item = ImGui::InvisibleButton(id, size, ImGuiButtonFlags_MouseButtonLeft);
  facts.hovered = ImGui::IsItemHovered();
  facts.clicked = released_on_item && stayed_put(io, kPrimary);
  facts.double_clicked = facts.clicked && io.MouseClickedLastCount[kPrimary] == 2;
  const ImVec2 pressed_at = io.MouseClickedPos[kSecondary];
  facts.secondary_clicked = facts.hovered && io.MouseReleased[kSecondary] &&
                            stayed_put(io, kSecondary) && rect.contains(pressed_at.x, pressed_at.y);
  if (sense == Sense::ClickAndDrag) read_drag(facts, ImGui::GetItemID());
  return facts;
}

std::optional<Point> pointer_position() {
  if (!ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 position = ImGui::GetIO().MousePos;
  return Point{position.x, position.y};
}

float wheel_points() { return ImGui::GetIO().MouseWheel * kPointsPerWheelNotch; }

bool shift_held() { return ImGui::GetIO().KeyShift; }

bool tooltip_due() {
  return ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kTooltipDelay;
}

void show_sideways_cursor() { ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); }

IdScope::IdScope(const char* name) { ImGui::PushID(name); }
IdScope::~IdScope() { ImGui::PopID(); }

}  // namespace zelvo::editor
