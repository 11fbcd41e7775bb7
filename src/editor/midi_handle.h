#pragma once

#include "editor/frame_view.h"
#include "editor/geometry.h"
#include "editor/toolkit_input.h"

namespace zelvo::editor {

// The MIDI handle in the waveform's corner, in Slice mode. Dragged out of the
// window it takes the slices as a MIDI part (written to the user's cache folder)
// to where it is dropped; a drag that ends without a drop takes its file away
// again. Clicked, it writes the part and copies the file's path.

// Its facts, taken before the waveform's own so that the handle gets the pointer.
Interaction midi_handle_input(const FrameView& view, const Rect& handle);
// Drawn over the waveform.
void draw_midi_handle(const FrameView& view, const Rect& handle, const Interaction& facts);

// What the window said of the drag the handle asked for: a file that went nowhere
// is removed (unless its path was copied meanwhile).
void take_drag_outcome(MidiPartState& state, std::optional<bool> dropped);

}  // namespace zelvo::editor
