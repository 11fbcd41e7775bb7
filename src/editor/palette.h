#pragma once

#include <array>
#include <cstdint>

namespace zelvo::editor {

// An 8-bit colour with unpremultiplied coverage, as the palette names it.
struct Rgba {
  std::uint8_t r, g, b, a = 255;
};

// The editor's colours, by the names the panels use.
namespace palette {
inline constexpr Rgba border{48, 56, 70};
inline constexpr Rgba accent{245, 185, 65};
inline constexpr Rgba active_fill{28, 138, 184};
inline constexpr Rgba active_edge{72, 185, 232};
inline constexpr Rgba text_bright{235, 240, 248};
inline constexpr Rgba text_dim{138, 148, 165};
inline constexpr Rgba signal{56, 224, 112};
inline constexpr Rgba alert{239, 68, 68};
inline constexpr Rgba button_fill{24, 29, 38};
inline constexpr Rgba button_hover{36, 43, 56};
inline constexpr Rgba bar_fill{11, 14, 19};
inline constexpr Rgba bar_value{20, 62, 82};
inline constexpr Rgba panel_fill{19, 23, 30};
inline constexpr Rgba info_fill{15, 19, 26};
inline constexpr Rgba badge_fill{28, 25, 18};
inline constexpr Rgba wave_fill{5, 8, 10};
inline constexpr Rgba meter_fill{10, 12, 16};
inline constexpr Rgba strip_fill{18, 30, 22};
inline constexpr Rgba white{255, 255, 255};
inline constexpr Rgba black{0, 0, 0};
// The window's own fill behind every region.
inline constexpr Rgba window_fill{15, 18, 24};

// Translucent fills.
inline constexpr Rgba outside_region{0, 0, 0, 165};
inline constexpr Rgba hint_box{12, 16, 22, 215};
inline constexpr Rgba played_region{245, 185, 65, 24};
}  // namespace palette

// Every text is DejaVu Sans Mono; these are all the sizes it is drawn at (logical
// points). The fonts are rasterized once per size.
namespace font_size {
inline constexpr float marker_label = 8.5f;
inline constexpr float status = 9.0f;
inline constexpr float hint = 9.0f;
inline constexpr float subtitle = 9.5f;
inline constexpr float badge = 10.0f;
inline constexpr float widget = 10.5f;
inline constexpr float sample_info = 11.0f;
inline constexpr float title_small = 14.0f;
inline constexpr float title_big = 24.0f;
// In the order they are added to the atlas; the first is the toolkit's default.
inline constexpr std::array<float, 8> all = {widget, marker_label, status,      subtitle,
                                             badge,  sample_info,  title_small, title_big};
}  // namespace font_size

}  // namespace zelvo::editor
