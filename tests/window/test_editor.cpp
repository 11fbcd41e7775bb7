#include "window/test_editor.h"

#include <cstdio>

namespace zelvo::test {
namespace {

ImU32 colour(const unsigned (&rgb)[3]) { return IM_COL32(rgb[0], rgb[1], rgb[2], 255); }

void fill(ImDrawList& list, const TestEditor::Block& block) {
  list.AddRectFilled(ImVec2(block.left, block.top), ImVec2(block.right, block.bottom),
                     colour(block.rgb));
}

// Roughly what the instrument's editor draws: rows of labelled bars and a dense
// waveform of lines.
void draw_busy_content(ImDrawList& list, ImVec2 size) {
  char label[32];
  for (int row = 0; row < 27; ++row) {
    const float top = 170.0f + static_cast<float>(row % 9) * 32.0f;
    const int column = row / 9;
    const float left = 20.0f + static_cast<float>(column) * 260.0f;
    list.AddRectFilled(ImVec2(left, top), ImVec2(left + 240.0f, top + 24.0f),
                       IM_COL32(40, 46, 60, 255));
    list.AddRectFilled(ImVec2(left, top),
                       ImVec2(left + 24.0f + 7.0f * static_cast<float>(row), top + 24.0f),
                       IM_COL32(80, 170, 220, 255));
    std::snprintf(label, sizeof label, "PARAM %02d  %.2f", row, 0.037 * row);
    list.AddText(ImVec2(left + 6.0f, top + 5.0f), IM_COL32(230, 230, 230, 255), label);
  }
  const float middle = size.y - 60.0f;
  for (int x = 0; x < 512; ++x) {
    const float height = 30.0f * static_cast<float>((x * 7919) % 97) / 97.0f;
    const float at = 20.0f + static_cast<float>(x) * (size.x - 40.0f) / 512.0f;
    list.AddLine(ImVec2(at, middle - height), ImVec2(at, middle + height),
                 IM_COL32(120, 220, 140, 255));
  }
}

}  // namespace

void TestEditor::setup(float scale) {
  setups.push_back(scale);
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] =
      ImVec4(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
  ImFontConfig config;
  config.SizePixels = 13.0f * scale;
  ImGui::GetIO().Fonts->AddFontDefault(&config);
  // Undoes the enlargement of the font above: at scale 2 glyphs are rasterised at 26 pixels but
  // laid out at 13 units, so text keeps its size and gains detail.
  ImGui::GetIO().FontGlobalScale = 1.0f / scale;
}

std::chrono::milliseconds TestEditor::frame(const params::EditorInput& input,
                                            params::ParamGestures&) {
  const ImGuiIO& io = ImGui::GetIO();
  FrameSeen seen;
  seen.context = ImGui::GetCurrentContext();
  seen.display_size = io.DisplaySize;
  seen.framebuffer_scale = io.DisplayFramebufferScale;
  seen.pointer = io.MousePos;
  for (int b = 0; b < 3; ++b) {
    seen.down[b] = io.MouseDown[b];
    seen.clicked[b] = ImGui::IsMouseClicked(b);
  }
  seen.wheel = io.MouseWheel;
  seen.wheel_horizontal = io.MouseWheelH;
  seen.ctrl = io.KeyCtrl;
  seen.shift = io.KeyShift;
  seen.tab_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false);
  seen.plus_pressed = ImGui::IsKeyPressed(params::toolkit_key_slot(platform::Key::Plus), false);
  seen.minus_pressed = ImGui::IsKeyPressed(params::toolkit_key_slot(platform::Key::Minus), false);
  seen.delta_time = io.DeltaTime;
  seen.zoom = input.zoom;
  frames.push_back(seen);
  for (const ImWchar c : io.InputQueueCharacters) typed += static_cast<char32_t>(c);
  pasted.insert(pasted.end(), input.pasted_texts.begin(), input.pasted_texts.end());
  dropped.insert(dropped.end(), input.dropped_files.begin(), input.dropped_files.end());

  ImGui::SetMouseCursor(cursor);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin("taluvane_zelvo_window", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  fill(list, kRed);
  fill(list, kGreen);
  if (level > 0.0f) {
    list.AddRectFilled(ImVec2(kRed.left, kRed.bottom + 10.0f),
                       ImVec2(kRed.left + level, kRed.bottom + 20.0f), colour(kGreen.rgb));
  }
  if (busy_) draw_busy_content(list, io.DisplaySize);
  ImGui::End();
  ImGui::PopStyleVar(2);
  return std::chrono::milliseconds(16);
}

}  // namespace zelvo::test
