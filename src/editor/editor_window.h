#pragma once

#include "editor/frame_view.h"

namespace zelvo::editor {

// The toolkit window every editor frame draws into, at (0, 0) of the display.
inline constexpr const char* kEditorWindowName = "taluvane_zelvo_window";

// Draws the whole editor for one frame into its window, filling the display edge to
// edge, and handles its input.
void draw_editor_window(const FrameView& view);

}  // namespace zelvo::editor
