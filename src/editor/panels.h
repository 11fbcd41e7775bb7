#pragma once

#include "editor/frame_view.h"
#include "editor/main_layout.h"

namespace zelvo::editor {

// The panels around the waveform, drawn and handled for one frame.
void draw_sound_panel(const FrameView& view, const MainLayout::SoundPanel& panel);
void draw_header_panel(const FrameView& view, const MainLayout::HeaderPanel& panel);
void draw_info_bar(const FrameView& view, const MainLayout::InfoBar& bar);
void draw_lower_panel(const FrameView& view, const MainLayout::LowerPanel& panel);

}  // namespace zelvo::editor
