/*
 * Drives a Dear ImGui context without a real window and records what it draws, so that tests can
 * ask about shapes and colours. The input setters only change stored state; frame() copies that
 * state into the toolkit, runs the caller's body and captures the result. Clicks, taps and drags
 * are sequences of such frames. The drawing queries see the latest frame alone, so one must have
 * run first.
 */
#include "imgui_harness.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <utility>

#include "editor/editor_theme.h"
#include "editor/painter.h"

namespace zelvo::test {

using namespace zelvo::editor;

ImGuiHarness::ImGuiHarness(float width, float height, float scale, const Setup& setup) {
  // Put back at the end, so that building a second harness does not take the current context away
  // from the first.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(width, height);
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  io.DeltaTime = 1.0f / 60.0f;
  // The editing keys where the window keeps them.
  const std::pair<ImGuiKey_, platform::Key> keys[] = {
      {ImGuiKey_Enter, platform::Key::Enter},
      {ImGuiKey_Escape, platform::Key::Escape},
      {ImGuiKey_Backspace, platform::Key::Backspace},
      {ImGuiKey_Delete, platform::Key::Delete},
      {ImGuiKey_LeftArrow, platform::Key::Left},
      {ImGuiKey_RightArrow, platform::Key::Right},
      {ImGuiKey_Home, platform::Key::Home},
      {ImGuiKey_End, platform::Key::End},
      {ImGuiKey_A, platform::Key::A}};
  // KeyMap holds, for a toolkit key, the index in KeysDown where its state is found; tap() indexes
  // keys_ by the same numbers.
  for (const auto& [toolkit_key, key] : keys) io.KeyMap[toolkit_key] = static_cast<int>(key);
  if (setup) {
    setup(scale);
  } else {
    apply_editor_theme();
    add_editor_fonts(scale);
  }
  unsigned char* pixels = nullptr;
  int atlas_width = 0;
  int atlas_height = 0;
  // Called because it builds the atlas, which NewFrame needs; the pixels go unused, as nothing is
  // rendered.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  ImGui::SetCurrentContext(previous ? previous : context_);
}

ImGuiHarness::~ImGuiHarness() { ImGui::DestroyContext(context_); }

void ImGuiHarness::frame(const std::function<void()>& body) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = pointer_;
  for (int i = 0; i < 5; ++i) io.MouseDown[i] = down_[i];
  io.KeyShift = shift_;
  io.KeyCtrl = ctrl_;
  for (std::size_t i = 0; i < std::size(keys_); ++i) io.KeysDown[i] = keys_[i];
  // Wheel and text are taken out as they are handed over, so a later frame does not repeat them;
  // buttons and keys stay held until released.
  io.MouseWheel = std::exchange(wheel_, 0.0f);
  if (!typed_.empty()) io.AddInputCharactersUTF8(std::exchange(typed_, {}).c_str());
  ImGui::NewFrame();
  body();
  ImGui::Render();
  capture_draw_data();
}

void ImGuiHarness::tap(platform::Key key, const std::function<void()>& body) {
  const auto slot = static_cast<std::size_t>(key);
  // The toolkit detects presses and releases by comparing frames, so each state needs a frame of
  // its own.
  keys_[slot] = true;
  frame(body);
  keys_[slot] = false;
  frame(body);
}

void ImGuiHarness::idle(int frames, const std::function<void()>& body) {
  for (int i = 0; i < frames; ++i) frame(body);
}

void ImGuiHarness::click(float x, float y, const std::function<void()>& body, int button) {
  move_to(x, y);
  frame(body);
  press(button);
  frame(body);
  release(button);
  frame(body);
}

void ImGuiHarness::double_click(float x, float y, const std::function<void()>& body) {
  click(x, y, body);
  // The second press comes two frames after the first, about 0.033 s, and at the same spot, so it
  // counts as a double click.
  press();
  frame(body);
  release();
  frame(body);
}

void ImGuiHarness::drag(float from_x, float from_y, float to_x, float to_y, int steps,
                        const std::function<void()>& body) {
  move_to(from_x, from_y);
  frame(body);
  press();
  frame(body);
  // Starting at 1 makes the last step land on the target: with 4 steps from 0 to 100 the pointer
  // visits 25, 50, 75 and 100.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    move_to(from_x + (to_x - from_x) * t, from_y + (to_y - from_y) * t);
    frame(body);
  }
  release();
  frame(body);
}

void ImGuiHarness::capture_draw_data() {
  solid_rects_.clear();
  vertices_.clear();
  const ImDrawData* data = ImGui::GetDrawData();
  const ImVec2 white_uv = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImVector<ImDrawVert>& v = data->CmdLists[list]->VtxBuffer;
    vertices_.insert(vertices_.end(), v.begin(), v.end());
    // A solid rectangle is four vertices of one colour in the order the painter
    // writes them: top-left, top-right, bottom-right, bottom-left.
    for (int i = 0; i + 3 < v.Size; ++i) {
      const ImDrawVert& a = v[i];
      const ImDrawVert& b = v[i + 1];
      const ImDrawVert& c = v[i + 2];
      const ImDrawVert& d = v[i + 3];
      const bool one_colour = a.col == b.col && b.col == c.col && c.col == d.col;
      const bool solid = a.uv.x == white_uv.x && a.uv.y == white_uv.y && d.uv.x == white_uv.x &&
                         d.uv.y == white_uv.y;
      const bool axis_aligned = a.pos.y == b.pos.y && b.pos.x == c.pos.x && c.pos.y == d.pos.y &&
                                d.pos.x == a.pos.x && a.pos.x < b.pos.x && a.pos.y < d.pos.y;
      if (one_colour && solid && axis_aligned) {
        solid_rects_.push_back({{a.pos.x, a.pos.y, c.pos.x, c.pos.y}, a.col});
        // With the loop's own step this skips all four vertices; after a mismatch the search moves
        // on by one, since a rectangle can start at any index.
        i += 3;
      }
    }
  }
}

std::vector<ImGuiHarness::SolidRect> ImGuiHarness::solid_rects_in(const Rect& area,
                                                                  Rgba colour) const {
  std::vector<SolidRect> found;
  for (const SolidRect& solid : solid_rects_) {
    if (solid.colour == packed_colour(colour) && solid.rect.inside(area)) found.push_back(solid);
  }
  return found;
}

bool ImGuiHarness::drew_colour_in(const Rect& area, Rgba colour) const {
  // Looks at vertices, not at covered area: a fill that spans `area` with all its corners outside
  // is not found.
  for (const ImDrawVert& v : vertices_) {
    if (v.col == packed_colour(colour) && v.pos.x >= area.x0 && v.pos.x <= area.x1 &&
        v.pos.y >= area.y0 && v.pos.y <= area.y1) {
      return true;
    }
  }
  return false;
}

Rect ImGuiHarness::drawn_bounds() const {
  // Inside out to start with, so the first vertex sets all four edges; with nothing drawn it is
  // returned like this.
  Rect bounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (const ImDrawVert& v : vertices_) {
    bounds = {std::min(bounds.x0, v.pos.x), std::min(bounds.y0, v.pos.y),
              std::max(bounds.x1, v.pos.x), std::max(bounds.y1, v.pos.y)};
  }
  return bounds;
}

}  // namespace zelvo::test
