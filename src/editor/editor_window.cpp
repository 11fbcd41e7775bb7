/*
 * Covers the whole display with one undecorated toolkit window, derives the layout from the
 * display's size and passes each panel its rectangles.
 */
#include "editor/editor_window.h"

#include <imgui.h>

#include "editor/main_layout.h"
#include "editor/painter.h"
#include "editor/panels.h"
#include "editor/wave_view.h"

namespace zelvo::editor {

void draw_editor_window(const FrameView& view) {
  // Comes before the panels because it zeroes the wheel movement it uses; a control drawn earlier
  // would still react to it.
  view.editor_zoom.take_shortcuts();
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  constexpr ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse |
      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
      ImGuiWindowFlags_NoNav;
  if (ImGui::Begin(kEditorWindowName, nullptr, flags)) {
    const MainLayout layout = compute_main_layout(io.DisplaySize.x, io.DisplaySize.y, text_width);
    draw_sound_panel(view, layout.sound);
    draw_header_panel(view, layout.header);
    draw_info_bar(view, layout.info);
    draw_wave_view(view, layout.wave, layout.strip);
    draw_lower_panel(view, layout.lower);
  }
  // Dear ImGui wants End even after Begin returned false, so this and the pop of the four style
  // variables stay outside the condition.
  ImGui::End();
  ImGui::PopStyleVar(4);
}

}  // namespace zelvo::editor
