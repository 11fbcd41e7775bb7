#pragma once

// Where the editor's controls lie at its default size (scale 1), for the GUI
// tests that click them, and small helpers around a hosted editor.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "hosts/expected_params.h"
#include "hosts/hosted_editor.h"
#include "hosts/pixel_box.h"

namespace zelvo::test {

// The default size in physical pixels.
constexpr unsigned kDefaultWidth = 840;
constexpr unsigned kDefaultHeight = 518;

// The header panel's place at the default width (the sound panel is 0.39 of it).
constexpr int kHeaderLeft = 328;
constexpr int kUpperRowHeight = 158;

// DAC button widths and the row's spacing.
constexpr int kDacSpacing = 5;
constexpr int kAmigaWidth = 78;
constexpr int kSp1200Width = 66;

inline std::uint32_t id_of(std::string_view param) { return expected_numeric_id(param); }

// The loudest sample of a note's first blocks.
inline float peak_of_note(HostedEditor& editor) {
  float peak = editor.play(60);
  for (int block = 0; block < 4; ++block) peak = std::max(peak, editor.play());
  return peak;
}

// The left edge of the button after the one whose fill is `active`.
inline int next_dac_button(const PixelBox& active, int active_width) {
  return active.left - 1 + active_width + kDacSpacing;
}

}  // namespace zelvo::test
