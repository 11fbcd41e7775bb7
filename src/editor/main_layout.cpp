/*
 * Computes the rectangles of the editor's panels from the window's size alone, without drawing, so
 * text widths come in through the measure callback. compute_main_layout() stacks the bands
 * downwards: sound and header side by side, then info bar, waveform, strip and lower panel, each
 * starting where the one above ends. Inside a panel a ColumnFlow hands out the rows and a RowFlow
 * the items of a row. Both advance with every next(), so the order of the calls is the order on
 * screen.
 */
#include "editor/main_layout.h"

#include <algorithm>

#include "base/version.h"
#include "editor/palette.h"

namespace zelvo::editor {

using base::kPluginVersion;

namespace {

// Frames draw a 1-px outline inside their edge, then their inner margins.
constexpr float kFrameStroke = 1.0f;

constexpr float kControlHeight = 24.0f;
constexpr float kBarRowHeight = 20.0f;

constexpr float kLoadButtonHeight = 22.0f;
constexpr float kInfoRowHeight = std::max(font_size::sample_info, kLoadButtonHeight);
// The margin of 5 and the outline count twice, above and below the row; info_bar() insets its
// frame by the same amounts.
constexpr float kInfoBarHeight = kInfoRowHeight + 2.0f * (5.0f + kFrameStroke);
// What the waveform keeps at the minimum height, where the panels take the rest.
constexpr float kLeastWaveformHeight =
    kMinimumHeight - (kUpperRowHeight + kInfoBarHeight) - (kStripHeight + kLowerPanelHeight);
// Checked while compiling, so raising one of the fixed heights too far stops the build instead of
// squeezing the waveform.
static_assert(kLeastWaveformHeight >= 100.0f, "the waveform needs room at the minimum size");

MainLayout::SoundPanel sound_panel(float width) {
  MainLayout::SoundPanel panel;
  panel.frame = Rect::sized(0.0f, 0.0f, width, kUpperRowHeight);
  const Rect content = panel.frame.inset(kFrameStroke + 10.0f, kFrameStroke + 8.0f,
                                         kFrameStroke + 10.0f, kFrameStroke + 8.0f);
  // The 96 covers the two insets of 11, the caption's 68 and 6 spare points at the right. A panel
  // 380 wide gets bars of 284.
  const float bar_width = std::max(width - 96.0f, 120.0f);
  ColumnFlow rows(content.x0, content.y0, 4.0f);
  for (std::size_t i = 0; i < panel.bars.size(); ++i) {
    RowFlow row(content.x0, rows.next(kBarRowHeight), content.x1, kBarRowHeight, 0.0f);
    panel.captions[i] = row.next(68.0f, kBarRowHeight);
    panel.bars[i] = row.next(bar_width, kBarRowHeight);
  }
  return panel;
}

MainLayout::HeaderPanel header_panel(float x, float width, const TextMeasure& measure) {
  MainLayout::HeaderPanel panel;
  panel.frame = Rect::sized(x, 0.0f, width, kUpperRowHeight);
  const Rect content = panel.frame.inset(kFrameStroke + 14.0f, kFrameStroke + 10.0f,
                                         kFrameStroke + 14.0f, kFrameStroke + 10.0f);
  ColumnFlow rows(content.x0, content.y0, 6.0f);
  // Measures the text and takes that much of the row, centred by its font size; row is a reference
  // because next() moves its cursor.
  auto text_rect = [&](RowFlow& row, std::string_view text, float size) {
    return row.next(measure(text, size), size);
  };

  const float badge_text_width = measure(version_badge_text(), font_size::badge);
  // The badge wraps its text in an outline of 1 and a margin, 2 above and below and 6 at the
  // sides. badge_text below has to use the same side margin.
  const float badge_height = font_size::badge + 2.0f * (2.0f + kFrameStroke);
  const float badge_width = badge_text_width + 2.0f * (6.0f + kFrameStroke);
  // The tallest of the three sets the row's height, so that each can be centred on the row without
  // reaching into the next.
  const float title_height = std::max({font_size::title_small, font_size::title_big, badge_height});
  RowFlow title(content.x0, rows.next(title_height), content.x1, title_height, 0.0f);
  panel.title_small = text_rect(title, "taluvane", font_size::title_small);
  title.skip(4.0f);
  panel.title_big = text_rect(title, "ZELVO", font_size::title_big);
  // Placing at the right end does not move the row's cursor, so the badge takes no part in the
  // flow of the title texts.
  panel.badge = title.at_right_end(badge_width, badge_height);
  panel.badge_text = Rect::sized(panel.badge.x0 + 6.0f + kFrameStroke,
                                 panel.badge.centre_y() - font_size::badge * 0.5f, badge_text_width,
                                 font_size::badge);

  RowFlow subtitle(content.x0, rows.next(font_size::subtitle), content.x1, font_size::subtitle,
                   0.0f);
  panel.subtitle = text_rect(subtitle, "HYBRID VINTAGE SAMPLER", font_size::subtitle);

  RowFlow converters(content.x0, rows.next(kControlHeight), content.x1, kControlHeight, 5.0f);
  panel.dac_caption = text_rect(converters, "DAC:", font_size::widget);
  constexpr std::array<float, 4> dac_widths = {78.0f, 66.0f, 60.0f, 56.0f};
  for (std::size_t i = 0; i < dac_widths.size(); ++i) {
    panel.dac_buttons[i] = converters.next(dac_widths[i], kControlHeight);
  }

  RowFlow analysis(content.x0, rows.next(kControlHeight), content.x1, kControlHeight, 5.0f);
  panel.preview = analysis.next(96.0f, kControlHeight);
  panel.norm = analysis.next(52.0f, kControlHeight);
  panel.tune = analysis.next(136.0f, kControlHeight);

  RowFlow status(content.x0, rows.next(font_size::status), content.x1, font_size::status, 0.0f);
  panel.ready = status.at_right_end(measure("READY", font_size::status), font_size::status);
  // READY is measured and placed first because the status text gets all the width left of it.
  panel.status =
      Rect::sized(content.x0, panel.ready.y0, panel.ready.x0 - content.x0, font_size::status);
  return panel;
}

MainLayout::InfoBar info_bar(float y, float width, const TextMeasure& measure) {
  MainLayout::InfoBar bar;
  bar.frame = Rect::sized(0.0f, y, width, kInfoBarHeight);
  const Rect content = bar.frame.inset(kFrameStroke + 10.0f, kFrameStroke + 5.0f,
                                       kFrameStroke + 10.0f, kFrameStroke + 5.0f);
  RowFlow row(content.x0, content.y0, content.x1, kInfoRowHeight, 0.0f);
  bar.caption = row.next(measure("SAMPLENAME:", font_size::sample_info), font_size::sample_info);
  row.skip(6.0f);
  bar.load = row.at_right_end(58.0f, kLoadButtonHeight);
  // The name fills the gap between caption and LOAD button. The floor of 0 keeps the rectangle
  // from turning inside out when the bar is too narrow for both.
  bar.name = Rect::sized(row.cursor(), bar.caption.y0, std::max(bar.load.x0 - row.cursor(), 0.0f),
                         font_size::sample_info);
  return bar;
}

MainLayout::LowerPanel lower_panel(float y, float width) {
  MainLayout::LowerPanel panel;
  // The content never gets narrower than 600, so the frame stays at least 616 wide even in a
  // narrower window.
  const float x_width = std::max(width - 16.0f, 600.0f);
  // Three columns with two gaps of 6 fill the content: at a width of 1000 it is 984 wide and a
  // column 324.
  const float c = (x_width - 12.0f) / 3.0f;
  panel.content_width = x_width;
  panel.column_width = c;
  panel.frame = Rect::sized(0.0f, y, x_width + 16.0f, kLowerPanelHeight);
  const float left = panel.frame.x0 + 8.0f;
  ColumnFlow rows(left, panel.frame.y0 + 6.0f, 0.0f);

  // Reserves four control rows and the three gaps of 4 between them, 108 in all. The three columns
  // below each start at this top and fill the same block.
  const float columns_top = rows.next(4.0f * kControlHeight + 12.0f);
  const float third = (c - 8.0f) / 3.0f;
  // Takes the next row of a column and opens a left-to-right flow in it. Each call uses up a row,
  // even if little is placed there.
  auto row_of = [&](ColumnFlow& column, float spacing) {
    return RowFlow(column.x(), column.next(kControlHeight), column.x() + c, kControlHeight,
                   spacing);
  };

  ColumnFlow first(left, columns_top, 4.0f);
  panel.mode = first.next_rect(c, kControlHeight);
  panel.chop = first.next_rect(c, kControlHeight);
  panel.auto_slice = first.next_rect(c, kControlHeight);
  RowFlow switches = row_of(first, 4.0f);
  for (Rect& rect : panel.switches) rect = switches.next(third, kControlHeight);

  ColumnFlow second(left + c + 6.0f, columns_top, 4.0f);
  panel.reverse = second.next_rect(c, kControlHeight);
  RowFlow stretch = row_of(second, 4.0f);
  // Two halves with the row's gap of 4 between them add up to exactly one column.
  panel.stretch = stretch.next((c - 4.0f) / 2.0f, kControlHeight);
  panel.sync = stretch.next((c - 4.0f) / 2.0f, kControlHeight);
  panel.led = second.next_rect(c, kControlHeight);
  RowFlow bars = row_of(second, 4.0f);
  for (Rect& rect : panel.stretch_bars) rect = bars.next(third, kControlHeight);

  ColumnFlow third_column(left + 2.0f * (c + 6.0f), columns_top, 4.0f);
  panel.show_all = third_column.next_rect(c, kControlHeight);
  RowFlow zoom = row_of(third_column, 4.0f);
  panel.zoom_in = zoom.next((c - 4.0f) / 2.0f, kControlHeight);
  panel.zoom_out = zoom.next((c - 4.0f) / 2.0f, kControlHeight);
  RowFlow filter = row_of(third_column, 6.0f);
  panel.filter_mode = filter.next(34.0f, kControlHeight);
  panel.cutoff = filter.next(std::max(c - 38.0f, 80.0f), kControlHeight);
  RowFlow resonance = row_of(third_column, 6.0f);
  panel.res_caption = resonance.next(54.0f, kControlHeight);
  panel.res = resonance.next(std::max(c - 58.0f, 80.0f), kControlHeight);

  rows.skip(6.0f);
  // PRESET (50), the six buttons and USER, 4 apart, fill the row exactly.
  RowFlow presets(left, rows.next(kBarRowHeight), left + x_width, kBarRowHeight, 4.0f);
  panel.preset_caption = presets.next(50.0f, kBarRowHeight);
  constexpr float kUserShare = 1.5f;  // of a preset button
  // Eight items leave seven gaps. With a content width of 984, 906 is shared by 7.5 parts, which
  // makes a preset button 120.8 wide and USER 181.2.
  const float preset_width = (x_width - 50.0f - 7.0f * 4.0f) / (6.0f + kUserShare);
  for (Rect& rect : panel.presets) rect = presets.next(preset_width, kBarRowHeight);
  panel.user_presets = presets.next(kUserShare * preset_width, kBarRowHeight);

  rows.skip(4.0f);
  panel.key_row = Rect::sized(left, rows.next(kBarRowHeight), x_width, kBarRowHeight);
  return panel;
}

}  // namespace

// Keeps the major and minor number: "1.4.2" would give "v1.4". With fewer than two dots minor_end
// is npos, and substr then returns the whole version.
std::string version_badge_text() {
  const std::string_view version = kPluginVersion;
  const std::size_t major_end = version.find('.');
  const std::size_t minor_end =
      major_end == std::string_view::npos ? major_end : version.find('.', major_end + 1);
  return "v" + std::string(version.substr(0, minor_end));
}

// The argument is the height left under the info bar. Below the minimum window height the waveform
// stops shrinking, and the lower panel moves past the bottom edge instead.
float waveform_height(float available) {
  // Below the waveform: the strip and the whole lower panel.
  return std::max(available - (kStripHeight + kLowerPanelHeight), kLeastWaveformHeight);
}

MainLayout compute_main_layout(float width, float height, const TextMeasure& measure) {
  MainLayout layout;
  layout.width = width;
  layout.height = height;
  // The sound panel takes 39% of the width between its limits: 312 of 800, but 380 from about 975
  // up. The header gets the rest, though at least 260.
  const float sound_width = std::clamp(0.39f * width, 260.0f, 380.0f);
  const float header_width = std::max(width - sound_width, 260.0f);
  layout.sound = sound_panel(sound_width);
  layout.header = header_panel(sound_width, header_width, measure);
  layout.info = info_bar(kUpperRowHeight, width, measure);
  // Each band's top is read from the finished rectangle above it, so these calls must stay in this
  // order.
  const float wave_top = layout.info.frame.y1;
  layout.wave = Rect::sized(0.0f, wave_top, width, waveform_height(height - wave_top));
  layout.strip = Rect::sized(0.0f, layout.wave.y1, width, kStripHeight);
  layout.lower = lower_panel(layout.strip.y1, width);
  return layout;
}

std::vector<Rect> key_row_cells(const Rect& row, std::size_t count) {
  constexpr float spacing = 3.0f;
  // A count of 0 is treated as 1, which avoids dividing by zero and n - 1 wrapping around; the
  // result therefore holds at least one cell.
  const std::size_t n = std::max<std::size_t>(count, 1);
  const float gaps = spacing * static_cast<float>(n - 1);
  // Sixteen cells in a row 984 wide leave 939 after fifteen gaps of 3, about 58.7 for each.
  const float cell = (row.width() - gaps) / static_cast<float>(n);
  std::vector<Rect> cells;
  cells.reserve(n);
  RowFlow flow(row.x0, row.y0, row.x1, row.height(), spacing);
  for (std::size_t i = 0; i < n; ++i) cells.push_back(flow.next(cell, row.height()));
  return cells;
}

}  // namespace zelvo::editor
