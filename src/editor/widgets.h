#pragma once

#include <string_view>

#include "editor/geometry.h"
#include "editor/toolkit_input.h"
#include "params/bool_param.h"
#include "params/enum_param.h"
#include "params/float_param.h"
#include "params/param_gestures.h"

namespace zelvo::editor {

// The editor's four controls. Each reserves its rectangle in the current window,
// draws itself and reads its facts; none keeps state between frames.

// A flat button; the caller acts on the click. `id` names it in the window
// (defaults to the label).
Interaction flat_button(std::string_view label, const Rect& rect, bool active, bool accent,
                        const char* id = nullptr);

// A bar that edits one parameter: click or drag to the pointer, Shift-drag for
// fine steps, double-click to reset, the wheel to nudge.
void value_bar(params::FloatParam& param, params::ParamGestures& gestures, const Rect& rect,
               const char* tooltip = nullptr);

// A fixed-size caption, dim, left-aligned.
void caption_box(std::string_view caption, const Rect& rect);

// A caption followed by a value bar.
void labelled_bar(std::string_view caption, const Rect& caption_rect, params::FloatParam& param,
                  params::ParamGestures& gestures, const Rect& bar_rect);

// One complete begin / set / end gesture.
void set_in_one_gesture(params::ParamGestures& gestures, params::Param& param, float normalized);
void set_index(params::ParamGestures& gestures, params::EnumParam& param, int index);
// The next variant, after the last the first.
void cycle(params::ParamGestures& gestures, params::EnumParam& param);
void toggle(params::ParamGestures& gestures, params::BoolParam& param);

// Shows `text` as a tooltip once the pointer has rested on the last control.
void tooltip(const char* text);

}  // namespace zelvo::editor
