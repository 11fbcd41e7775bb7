/*
 * Turns shortcuts and menu clicks into one pending zoom choice. begin_frame() sets the shown zoom,
 * against which choose() and step() work while the frame is drawn; take_chosen() then hands the
 * choice over and empties it. The zoom of the current frame never changes midway.
 */
#include "editor/editor_zoom.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "editor/toolkit_input.h"
#include "editor/widgets.h"
#include "params/editor.h"

namespace zelvo::editor {
namespace {

constexpr const char* kMenuName = "zoom_menu";

// The false turns key repeat off, so a held key gives a single step.
bool pressed_with_ctrl(platform::Key key) {
  return ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(params::toolkit_key_slot(key), false);
}

}  // namespace

void EditorZoom::choose(float zoom) {
  const float choice = params::nearest_editor_zoom(zoom);
  // Picking the zoom already shown withdraws a choice made earlier in the frame.
  if (choice == shown_) {
    chosen_.reset();
  } else {
    chosen_ = choice;
  }
}

void EditorZoom::step(int steps) {
  const auto& zooms = params::kEditorZooms;
  const auto at = std::find(zooms.begin(), zooms.end(), params::nearest_editor_zoom(shown_));
  const auto last = static_cast<std::ptrdiff_t>(zooms.size()) - 1;
  // Counts from the shown zoom, not from a pending choice, so a second call replaces the first
  // instead of adding to it.
  const std::ptrdiff_t index =
      std::clamp<std::ptrdiff_t>(std::distance(zooms.begin(), at) + steps, 0, last);
  choose(zooms[static_cast<std::size_t>(index)]);
}

void EditorZoom::take_shortcuts() {
  int steps = 0;
  if (pressed_with_ctrl(platform::Key::Plus)) ++steps;
  if (pressed_with_ctrl(platform::Key::Minus)) --steps;
  ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl && pointer_position() && io.MouseWheel != 0.0f) {
    wheel_notches_ += io.MouseWheel;
    io.MouseWheel = 0.0f;
    // Fine wheels send fractions: 0.4 three times makes 1.2, which gives one step and keeps 0.2.
    // Truncation treats both directions alike, -1.2 giving -1.
    const float whole = std::trunc(wheel_notches_);
    wheel_notches_ -= whole;
    steps += static_cast<int>(whole);
  }
  if (steps != 0) step(steps);
}

std::optional<float> EditorZoom::take_chosen() {
  const std::optional<float> chosen = chosen_;
  chosen_.reset();
  return chosen;
}

void zoom_menu_on(const Rect& badge, EditorZoom& zoom) {
  const bool clicked = interact("badge", badge, Sense::Click).clicked;
  tooltip("Editor zoom (also Ctrl + wheel, Ctrl + plus / minus)");
  if (clicked) ImGui::OpenPopup(kMenuName);
  // Below the badge, ending at its right edge; the toolkit keeps it in the window.
  ImGui::SetNextWindowPos(ImVec2(badge.x1, badge.y1 + 2.0f), ImGuiCond_Appearing,
                          ImVec2(1.0f, 0.0f));
  // The editor's window lays out without padding or spacing; a menu needs both.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 6.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
  if (ImGui::BeginPopup(kMenuName)) {
    ImGui::TextDisabled("ZOOM");
    for (const float choice : params::kEditorZooms) {
      char label[8];
      std::snprintf(label, sizeof label, "%d%%", static_cast<int>(std::lround(choice * 100.0f)));
      if (ImGui::MenuItem(label, nullptr, choice == zoom.shown())) zoom.choose(choice);
    }
    ImGui::EndPopup();
  }
  // The styles were pushed before BeginPopup, so they are popped whether or not the menu is open.
  ImGui::PopStyleVar(2);
}

}  // namespace zelvo::editor
