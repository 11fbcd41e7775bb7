#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/geometry.h"
#include "instrument/presets.h"

namespace zelvo::editor {

// The width of a text at a font size, from the font the editor draws with.
using TextMeasure = std::function<float(std::string_view text, float size)>;

// Where every region and control of the editor lies for one window size. Text
// rectangles are as wide as the measured text and as high as the font size;
// for texts that change (status, sample name) they span the room there is.
struct MainLayout {
  float width = 0.0f, height = 0.0f;

  struct SoundPanel {
    Rect frame;
    // TUNE, VOLUME, ATTACK, RELEASE, S.RATE, BITS.
    std::array<Rect, 6> captions;
    std::array<Rect, 6> bars;
  } sound;

  struct HeaderPanel {
    Rect frame;
    Rect title_small, title_big, badge, badge_text;
    Rect subtitle;
    Rect dac_caption;
    std::array<Rect, 4> dac_buttons;
    Rect preview, norm, tune;
    Rect status, ready;
  } header;

  struct InfoBar {
    Rect frame;
    Rect caption, name, load;
  } info;

  Rect wave;   // the waveform view with the level meter at its right end
  Rect strip;  // the overview strip below it

  struct LowerPanel {
    Rect frame;
    float content_width = 0.0f;  // X
    float column_width = 0.0f;   // C
    Rect mode, chop, auto_slice;
    std::array<Rect, 3> switches;      // LOOP, MONO, CHOKE
    Rect reverse, stretch, sync, led;  // STRETCH and SYNC share a row
    std::array<Rect, 3> stretch_bars;  // speed, grain, glide
    Rect show_all, zoom_in, zoom_out;
    Rect filter_mode, cutoff;
    Rect res_caption, res;
    Rect preset_caption;
    std::array<Rect, instrument::kPresetCount> presets;
    Rect user_presets;  // the USER control at the row's end, 1.5 times a preset button
    Rect key_row;
  } lower;
};

// The smallest window the editor takes: every control fits into it whole.
inline constexpr float kMinimumWidth = 760.0f;
inline constexpr float kMinimumHeight = 480.0f;

inline constexpr float kUpperRowHeight = 158.0f;
inline constexpr float kStripHeight = 7.0f;
inline constexpr float kLowerPanelHeight = 170.0f;
// "v1.2": the plug-in's major and minor version.
std::string version_badge_text();

MainLayout compute_main_layout(float width, float height, const TextMeasure& measure);

// The waveform's height for the height left below the information bar: what the
// strip and the lower panel need is kept free below it, and the waveform takes
// all the rest. It is never lower than at the minimum window height.
float waveform_height(float available);

// `count` equal cells across the key row, 3 apart: the 13 keys or the slice pads.
std::vector<Rect> key_row_cells(const Rect& row, std::size_t count);

}  // namespace zelvo::editor
