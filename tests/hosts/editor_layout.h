#pragma once

// The editor's palette and where its controls lie at its default size (scale 1),
// for the GUI tests that look at them and click them, and small helpers around a
// hosted editor.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "hosts/expected_params.h"
#include "hosts/hosted_editor.h"
#include "hosts/pixel_box.h"

namespace zelvo::test {

// The palette.
constexpr Rgb kPanelFill{19, 23, 30};
constexpr Rgb kSignal{56, 224, 112};
constexpr Rgb kActiveFill{28, 138, 184};
constexpr Rgb kThemeFill{15, 18, 24};
constexpr Rgb kWaveFill{5, 8, 10};

// The default size in physical pixels.
constexpr unsigned kDefaultWidth = 840;
constexpr unsigned kDefaultHeight = 518;

// The header panel's place at the default width (the sound panel is 0.39 of it).
constexpr int kHeaderLeft = 328;
constexpr int kUpperRowHeight = 158;

// The version badge at the title row's right end, and its zoom menu below it: a
// title, then a row of 10.5-unit text and 4 of spacing per zoom.
constexpr int kBadgeX = 806;
constexpr int kBadgeY = 23;
constexpr int kZoomMenuX = 810;
constexpr int zoom_menu_row_y(int zoom_index) { return 44 + 29 * (zoom_index + 1) / 2; }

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

// Opens and closes the editor up to `times` times, with `while_open` between, as
// an audio thread plays blocks with a note now and then; the opens that worked,
// and the blocks played meanwhile. The editor's instance must be active.
struct OpenCloseRun {
  int opened = 0;
  int blocks = 0;
};
inline OpenCloseRun open_and_close_while_playing(HostedEditor& editor, int times,
                                                 const std::function<void()>& while_open) {
  std::atomic<int> blocks{0};
  int opened = 0;
  std::atomic<bool> running{true};
  std::jthread audio([&] {
    while (running.load()) {
      editor.play(blocks.load() % 50 == 0 ? std::optional<int>(60) : std::nullopt);
      ++blocks;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (; opened < times && editor.open(); ++opened) {
    while_open();
    editor.close();
  }
  running = false;
  audio.join();
  return {opened, blocks.load()};
}

// The left edge of the button after the one whose fill is `active`.
inline int next_dac_button(const PixelBox& active, int active_width) {
  return active.left - 1 + active_width + kDacSpacing;
}

}  // namespace zelvo::test
