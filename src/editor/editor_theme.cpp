#include "editor/editor_theme.h"

#include <imgui.h>

#include <cmath>
#include <cstddef>

#include "editor/palette.h"

namespace zelvo::editor {

// The font's bytes, embedded at build time.
extern const unsigned char kDejaVuSansMono[];
extern const std::size_t kDejaVuSansMono_size;

namespace {

ImVec4 opaque(Rgba colour) {
  return ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
}

}  // namespace

void apply_editor_theme() {
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  style.Colors[ImGuiCol_WindowBg] = opaque(palette::window_fill);
  style.Colors[ImGuiCol_ChildBg] = opaque(palette::window_fill);
}

void add_editor_fonts(float scale) {
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;  // the bytes are the binary's own
  for (float size : font_size::all) {
    io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(kDejaVuSansMono),
                                   static_cast<int>(kDejaVuSansMono_size), size * scale, &config,
                                   io.Fonts->GetGlyphRangesDefault());
  }
  // Texts are laid out in logical points; the glyphs carry the scale's detail.
  io.FontGlobalScale = 1.0f / scale;
}

}  // namespace zelvo::editor
