#pragma once

namespace zelvo::editor {

// The toolkit's dark theme with the editor's window fill, in the current context.
void apply_editor_theme();

// Adds DejaVu Sans Mono at every size the editor draws, rasterized at `scale`
// times the size, to the current context's atlas (replacing what it held). The
// window builds the atlas and its texture afterwards.
void add_editor_fonts(float scale);

}  // namespace zelvo::editor
