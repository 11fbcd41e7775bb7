/*
 * Draws the editor's buttons, captions and parameter bars and turns pointer input into parameter
 * edits. Each control passes its rectangle to `interact`, acts on the facts that come back and
 * paints itself; a button leaves the action to its caller. Edits go through `ParamGestures`, where
 * a set belongs between a begin and an end: one-shot changes share `set_in_one_gesture`, while a
 * drag holds its gesture open across frames.
 */
#include "editor/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/painter.h"
#include "editor/palette.h"

namespace zelvo::editor {
namespace {

constexpr float kRounding = 2.0f;

float bar_position(const Rect& rect, float x) {
  // A pointer outside the bar gives the nearer end. With x0 = 100 and width 200, x = 150 gives
  // 0.25 and x = 320 gives 1.
  return std::clamp((x - rect.x0) / rect.width(), 0.0f, 1.0f);
}

void draw_value_bar(const params::FloatParam& param, const Rect& rect, float normalized) {
  fill_rect(rect, palette::bar_fill, kRounding);
  const float filled = std::clamp(normalized * rect.width(), 0.0f, rect.width());
  // Half a unit or less draws neither the fill nor its edge line, so a bar at zero looks empty.
  if (filled > 0.5f) {
    fill_rect({rect.x0, rect.y0, rect.x0 + filled, rect.y1}, palette::bar_value, kRounding);
    vertical_line(rect.x0 + filled, rect.y0, rect.y1, 1.5f, palette::active_fill);
  }
  outline_rect(rect, palette::border, kRounding);
  const std::string text = param.plain_to_text(param.unmodulated_plain(), true);
  text_centred(text, font_size::widget, palette::text_bright, rect.centre_x(), rect.centre_y());
}

}  // namespace

Interaction flat_button(std::string_view label, const Rect& rect, bool active, bool accent,
                        const char* id) {
  // `interact` takes a C string and a string_view need not end in a null, hence the copy, which
  // must outlive the call.
  const std::string label_id = id ? std::string() : std::string(label);
  const Interaction facts = interact(id ? id : label_id.c_str(), rect, Sense::Click);
  const Rgba fill = active ? palette::active_fill
                           : (facts.hovered ? palette::button_hover : palette::button_fill);
  // Accent wins over active for the edge, but active wins over accent for the text.
  const Rgba edge = accent ? palette::accent : (active ? palette::active_edge : palette::border);
  const Rgba text = active ? palette::white : (accent ? palette::accent : palette::text_bright);
  fill_rect(rect, fill, kRounding);
  outline_rect(rect, edge, kRounding);
  text_centred(label, font_size::widget, text, rect.centre_x(), rect.centre_y());
  return facts;
}

void value_bar(params::FloatParam& param, params::ParamGestures& gestures, const Rect& rect,
               const char* tooltip_text) {
  // Bars are named by their parameter, apart from the buttons' labels.
  const IdScope bars("bar");
  const Interaction facts = interact(param.id().c_str(), rect, Sense::ClickAndDrag);
  const bool shift = shift_held();
  const float value = param.unmodulated_normalized();  // before this frame's changes

  // Tested first, since the plain click branch below would also accept a double click and jump to
  // the pointer.
  if (facts.clicked && facts.double_clicked) {
    set_in_one_gesture(gestures, param, param.default_normalized());
  } else if (facts.drag_started) {
    // This gesture stays open until `drag_stopped`; the frames between only set values.
    gestures.begin_edit(param);
    if (!shift && facts.position) {
      gestures.set_normalized(param, bar_position(rect, facts.position->x));
    }
  } else if (facts.dragged) {
    if (shift) {
      // Added to the current value, not to the one at the drag's start. A delta of x 10, y -10
      // gives (10 + 5) * 0.0012 = 0.018.
      const float change = (facts.drag_delta.x - 0.5f * facts.drag_delta.y) * 0.0012f;
      gestures.set_normalized(param, std::clamp(value + change, 0.0f, 1.0f));
    } else if (facts.position) {
      gestures.set_normalized(param, bar_position(rect, facts.position->x));
    }
  } else if (facts.clicked && facts.position) {
    set_in_one_gesture(gestures, param, bar_position(rect, facts.position->x));
  }
  if (facts.drag_stopped) gestures.end_edit(param);

  const float wheel = wheel_points();
  if (facts.hovered && std::fabs(wheel) > 0.01f) {
    const float step = shift ? 0.2f : 1.0f;
    // 50 wheel points move the value by 0.04, or by 0.008 with Shift.
    set_in_one_gesture(gestures, param, std::clamp(value + wheel * 0.0008f * step, 0.0f, 1.0f));
  }
  if (tooltip_text) tooltip(tooltip_text);
  // Read again, as `value` predates the edits above.
  draw_value_bar(param, rect, param.unmodulated_normalized());
}

void caption_box(std::string_view caption, const Rect& rect) {
  interact(nullptr, rect, Sense::Hover);
  text_left(caption, font_size::widget, palette::text_dim, rect.x0, rect.centre_y());
}

void labelled_bar(std::string_view caption, const Rect& caption_rect, params::FloatParam& param,
                  params::ParamGestures& gestures, const Rect& bar_rect) {
  caption_box(caption, caption_rect);
  value_bar(param, gestures, bar_rect);
}

// Does not clamp: callers pass a value already within 0 to 1.
void set_in_one_gesture(params::ParamGestures& gestures, params::Param& param, float normalized) {
  gestures.begin_edit(param);
  gestures.set_normalized(param, normalized);
  gestures.end_edit(param);
}

void set_index(params::ParamGestures& gestures, params::EnumParam& param, int index) {
  set_in_one_gesture(gestures, param, param.plain_to_normalized(static_cast<float>(index)));
}

void cycle(params::ParamGestures& gestures, params::EnumParam& param) {
  // With 3 variants, index 2 gives 3 % 3 = 0.
  set_index(gestures, param, (param.index() + 1) % param.count());
}

void toggle(params::ParamGestures& gestures, params::BoolParam& param) {
  set_in_one_gesture(gestures, param, param.value() ? 0.0f : 1.0f);
}

void tooltip(const char* text) {
  // Passing the text through "%s" keeps a percent sign in it from being read as a format.
  if (tooltip_due()) ImGui::SetTooltip("%s", text);
}

}  // namespace zelvo::editor
