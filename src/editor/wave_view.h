#pragma once

#include "editor/frame_view.h"
#include "editor/geometry.h"

namespace zelvo::editor {

// The waveform view with its level meter, and the overview strip below it: drawn
// and handled for one frame.
void draw_wave_view(const FrameView& view, const Rect& wave, const Rect& strip);

}  // namespace zelvo::editor
