/*
 * Draws the editor's panels and acts on their controls in the same pass, at the rectangles the
 * layout computed. Parameter changes go through `view.gestures`, while zoom, chop mode and the
 * selected slice live in `view.ui` and last from frame to frame. Normalizing and slicing the
 * sample are handed `view.slot` to publish through. Each panel fills its frame first, since
 * anything drawn before that would be covered.
 */
#include "editor/panels.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/ascii.h"
#include "editor/painter.h"
#include "editor/palette.h"
#include "editor/panel_texts.h"
#include "editor/wave_math.h"
#include "editor/widgets.h"
#include "instrument/presets.h"
#include "instrument/sample_actions.h"
#include "instrument/tempo_sync.h"

namespace zelvo::editor {

using dsp::PlayMode;
using instrument::SamplerParams;
using instrument::apply_preset;
using instrument::auto_slice_and_publish;
using instrument::kPresetCount;
using instrument::kPresetLabels;
using instrument::normalize_and_publish;
using instrument::sync_speed;
using sample::ChopMode;
using sample::PitchInfo;
using sample::chop_mode_label;
using sample::kMaxSliceMarkers;

namespace {

constexpr float kBadgeRounding = 2.0f;

void draw_panel_frame(const Rect& frame, Rgba fill, bool outlined) {
  fill_rect(frame, fill);
  if (outlined) outline_rect(frame, palette::border);
}

// Only the rectangle's left edge and vertical centre count here; text wider than the rectangle is
// not cut, so changing texts use `text_left_clipped` instead.
void text_in(const Rect& rect, std::string_view text, float size, Rgba colour) {
  text_left(text, size, colour, rect.x0, rect.centre_y());
}

void toggle_button(const FrameView& view, std::string_view label, params::BoolParam& param,
                   const Rect& rect) {
  if (flat_button(label, rect, param.value(), false).clicked) toggle(view.gestures, param);
}

// Cycles the beats; a right click turns sync off. When on, it shows the speed
// the stretch takes at the host's tempo.
void draw_sync_button(const FrameView& view, const Rect& rect) {
  SamplerParams& params = view.params;
  // Beats and speed are read before the click is handled, so the label shows the state before the
  // click and the new one follows on the next frame.
  const std::optional<float> speed = sync_speed(
      params, view.sample.frame_count(), view.sample.sample_rate(), view.feedback.tempo.load());
  const int beats = params.sync_beats_value();
  // The label changes with the beats and the tempo, so the button is also given the fixed name
  // "sync".
  const Interaction facts =
      flat_button(sync_button_text(beats, speed), rect, beats != 0, false, "sync");
  if (facts.clicked) cycle(view.gestures, params.sync);
  // When sync is already off, a right click starts no gesture.
  if (facts.secondary_clicked && beats != 0) set_index(view.gestures, params.sync, 0);
  tooltip("Stretch the region to this many beats of the host's tempo");
}

ChopMode next_chop_mode(ChopMode mode) {
  // Value 3 wraps to 0. A mode added after it needs a larger divisor here, or the button will
  // never reach it.
  return static_cast<ChopMode>((static_cast<int>(mode) + 1) % 4);
}

void draw_columns(const FrameView& view, const MainLayout::LowerPanel& panel) {
  SamplerParams& params = view.params;
  EditorUiState& ui = view.ui;

  if (flat_button(play_mode_text(params.play_mode_value()), panel.mode, true, false, "mode")
          .clicked) {
    cycle(view.gestures, params.play_mode);
  }
  if (flat_button(chop_mode_label(ui.chop_mode), panel.chop, false, false, "chop").clicked) {
    // This changes only the editor's own state; the slices stay as they are until AUTO SLICE is
    // clicked with the new mode.
    ui.chop_mode = next_chop_mode(ui.chop_mode);
  }
  if (flat_button("AUTO SLICE", panel.auto_slice, false, true).clicked) {
    auto_slice_and_publish(view.sample, params, view.gestures, view.slot, ui.chop_mode);
  }
  toggle_button(view, "LOOP", params.loop, panel.switches[0]);
  toggle_button(view, "MONO", params.mono, panel.switches[1]);
  toggle_button(view, "CHOKE", params.slice_choke, panel.switches[2]);

  toggle_button(view, "REVERSE", params.reverse, panel.reverse);
  toggle_button(view, "STRETCH", params.stretch, panel.stretch);
  draw_sync_button(view, panel.sync);
  toggle_button(view, "LED 3.3kHz", params.led, panel.led);
  value_bar(params.speed, view.gestures, panel.stretch_bars[0], "Cyclic Stretch Speed");
  value_bar(params.grain, view.gestures, panel.stretch_bars[1], "Cyclic Grain Size (ms)");
  value_bar(params.glide, view.gestures, panel.stretch_bars[2], "Mono Portamento Glide (s)");

  // The three buttons work on a local copy, which is written back once below. Their lit state is
  // read from `ui`, so it shows the zoom from before this frame's click.
  ViewWindow window{ui.zoom, ui.view_offset};
  // The small margin above 1 lets a zoom of 1.04 still count as showing all. ZOOM + uses the
  // opposite test, so exactly one of the two is lit.
  if (flat_button("SHOW ALL", panel.show_all, ui.zoom <= 1.05f, false).clicked)
    window = {1.0f, 0.0f};
  if (flat_button("ZOOM +", panel.zoom_in, ui.zoom > 1.05f, false).clicked)
    window = zoom_in(window);
  if (flat_button("ZOOM -", panel.zoom_out, false, false).clicked) window = zoom_out(window);
  ui.zoom = window.zoom;
  ui.view_offset = window.offset;

  // The index is clamped before it selects a name: with three variants, an index of 5 would show
  // the last one, number 2, rather than read past the end.
  const std::string& filter = params.flt_mode
                                  .variants()[static_cast<std::size_t>(std::clamp(
                                      params.flt_mode.index(), 0, params.flt_mode.count() - 1))]
                                  .name;
  if (flat_button(filter, panel.filter_mode, true, false, "filter").clicked) {
    cycle(view.gestures, params.flt_mode);
  }
  value_bar(params.cutoff, view.gestures, panel.cutoff);
  caption_box("RES", panel.res_caption);
  value_bar(params.res, view.gestures, panel.res);
}

void draw_preset_row(const FrameView& view, const MainLayout::LowerPanel& panel) {
  caption_box("PRESET", panel.preset_caption);
  for (std::size_t i = 0; i < kPresetCount; ++i) {
    if (flat_button(kPresetLabels[i], panel.presets[i], false, false).clicked) {
      apply_preset(i, view.params, view.gestures);
      // This has to follow `apply_preset`, because it is handed the parameters as the preset left
      // them.
      view.user_presets.memory->remember_factory(i, view.params);
    }
  }
  draw_user_presets(view, panel.user_presets);
}

void draw_key_row(const FrameView& view, const Rect& row) {
  // The scope lasts until the function returns, so it covers both the pads and the keys, whose
  // short labels could equal labels elsewhere.
  const IdScope scope("keys");
  if (view.params.play_mode_value() == PlayMode::Slice) {
    const std::size_t count =
        std::clamp<std::size_t>(view.sample.slices().size(), 1, kMaxSliceMarkers);
    const std::vector<Rect> pads = key_row_cells(row, count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string label = std::to_string(i + 1);
      if (flat_button(label, pads[i], view.ui.selected_slice == i, false).clicked) {
        // The pad just clicked lights up on the next frame, as its lit state was read before this
        // assignment.
        view.ui.selected_slice = i;
        // Pads count up from note 48, so the pad labelled 1 plays 48 and the one labelled 13 plays
        // 60.
        view.preview(static_cast<std::uint32_t>(48 + i));
      }
    }
    return;
  }
  const std::vector<Rect> keys = key_row_cells(row, kKeyLabels.size());
  for (std::size_t k = 0; k < kKeyLabels.size(); ++k) {
    // Sharps are drawn lit to set them apart, as on a piano: keys 1, 3, 6, 8 and 10, which play
    // notes 61, 63, 66, 68 and 70.
    const bool sharp = kKeyLabels[k].find('#') != std::string_view::npos;
    if (flat_button(kKeyLabels[k], keys[k], sharp, false).clicked) {
      view.preview(static_cast<std::uint32_t>(60 + k));
    }
  }
}

}  // namespace

void draw_sound_panel(const FrameView& view, const MainLayout::SoundPanel& panel) {
  draw_panel_frame(panel.frame, palette::panel_fill, true);
  SamplerParams& params = view.params;
  // The order must match that of the layout's `captions` and `bars`, since row i takes rectangle i
  // of both. The pointers lead to the live parameters, so the bars edit those directly.
  const std::array<std::pair<std::string_view, params::FloatParam*>, 6> rows = {{
      {"TUNE", &params.tune},
      {"VOLUME", &params.out_gain},
      {"ATTACK", &params.atk},
      {"RELEASE", &params.rel},
      {"S.RATE", &params.rate},
      {"BITS", &params.bits},
  }};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    labelled_bar(rows[i].first, panel.captions[i], *rows[i].second, view.gestures, panel.bars[i]);
  }
}

void draw_header_panel(const FrameView& view, const MainLayout::HeaderPanel& panel) {
  draw_panel_frame(panel.frame, palette::panel_fill, true);
  text_in(panel.title_small, "taluvane", font_size::title_small, palette::text_dim);
  text_in(panel.title_big, "ZELVO", font_size::title_big, palette::accent);
  fill_rect(panel.badge, palette::badge_fill, kBadgeRounding);
  outline_rect(panel.badge, palette::accent, kBadgeRounding);
  text_in(panel.badge_text, version_badge_text(), font_size::badge, palette::accent);
  zoom_menu_on(panel.badge, view.editor_zoom);
  text_in(panel.subtitle, "HYBRID VINTAGE SAMPLER", font_size::subtitle, palette::text_dim);

  text_in(panel.dac_caption, "DAC:", font_size::widget, palette::text_dim);
  // The buttons name the parameter's profiles in capitals ("AMIGA 500").
  const auto& profiles = view.params.dac.variants();
  // The smaller count bounds the loop, so neither list is read past its end; a fifth profile would
  // get no button.
  for (std::size_t i = 0; i < std::min(profiles.size(), panel.dac_buttons.size()); ++i) {
    const int index = static_cast<int>(i);
    const std::string label = base::ascii_upper(profiles[i].name);
    if (flat_button(label, panel.dac_buttons[i], view.params.dac.index() == index, false).clicked) {
      set_index(view.gestures, view.params.dac, index);
    }
  }

  if (flat_button("PREVIEW (C3)", panel.preview, false, false).clicked) view.preview(60);
  // The click is kept so that the tooltip call can come straight after its button, before the
  // sample is worked on.
  const bool normalize = flat_button("NORM", panel.norm, false, false).clicked;
  tooltip("Trim leading silence and normalize peak to -0.5 dB");
  if (normalize) normalize_and_publish(view.sample, view.slot);
  // Without a detected pitch the button is left out and its place stays empty.
  if (const std::optional<PitchInfo>& pitch = view.sample.pitch()) {
    if (flat_button(tune_button_text(*pitch), panel.tune, false, false, "tune").clicked) {
      // The gesture takes a normalized value, so the correction, given in the parameter's plain
      // units, is converted first. It replaces the current tuning rather than adding to it.
      set_in_one_gesture(view.gestures, view.params.tune,
                         view.params.tune.plain_to_normalized(pitch->tune_to_c));
    }
  }

  text_left_clipped(view.loading.status()->text(), font_size::status, palette::text_dim,
                    panel.status.x0, panel.status.centre_y(), panel.status.x1);
  text_in(panel.ready, "READY", font_size::status, palette::signal);
}

void draw_info_bar(const FrameView& view, const MainLayout::InfoBar& bar) {
  draw_panel_frame(bar.frame, palette::info_fill, true);
  text_in(bar.caption, "SAMPLENAME:", font_size::sample_info, palette::accent);
  // A long name is cut at the right end of its room instead of running on across the bar.
  text_left_clipped(sample_info_text(view.sample), font_size::sample_info, palette::text_bright,
                    bar.name.x0, bar.name.centre_y(), bar.name.x1);
  if (flat_button("LOAD", bar.load, false, false).clicked) view.loading.open_dialog();
}

void draw_lower_panel(const FrameView& view, const MainLayout::LowerPanel& panel) {
  draw_panel_frame(panel.frame, palette::panel_fill, false);
  draw_columns(view, panel);
  draw_preset_row(view, panel);
  draw_key_row(view, panel.key_row);
}

}  // namespace zelvo::editor
