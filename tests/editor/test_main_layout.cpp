/*
 * Checks the editor's layout arithmetic without opening a window: compute_main_layout gets a
 * window size and a function that measures text, and the rectangles it returns are compared with
 * worked numbers. A fixed-width measure is passed in, so the results depend on no installed font.
 * Some tests pin widths, rows and gaps at chosen sizes; others gather the controls and panels and
 * require them to lie inside the window, with no two panels overlapping. The waveform's height,
 * the key row's cells and the version badge come from functions of their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/main_layout.h"
#include "editor/palette.h"

namespace zelvo::editor {
namespace {

// A monospace font as wide as DejaVu Sans Mono: 0.6 of the size a character.
float monospace(std::string_view text, float size) {
  // Counts bytes, not characters: ten ASCII letters at size 10 are 0.6 * 10 * 10 = 60 wide, while
  // a middle dot, two bytes in UTF-8, counts as two letters.
  return 0.6f * size * static_cast<float>(text.size());
}

// Flattens single controls and groups into one list for the bounds checks. Only what is listed
// here gets checked, so a new control in MainLayout needs an entry too. The frames of the sound,
// header, information and lower panels are left out.
std::vector<Rect> every_control(const MainLayout& layout) {
  const auto& s = layout.sound;
  const auto& h = layout.header;
  const auto& l = layout.lower;
  std::vector<Rect> controls = {h.title_small,
                                h.title_big,
                                h.badge,
                                h.subtitle,
                                h.dac_caption,
                                h.preview,
                                h.norm,
                                h.tune,
                                h.status,
                                h.ready,
                                layout.info.caption,
                                layout.info.name,
                                layout.info.load,
                                layout.wave,
                                layout.strip,
                                l.mode,
                                l.chop,
                                l.auto_slice,
                                l.reverse,
                                l.stretch,
                                l.sync,
                                l.led,
                                l.show_all,
                                l.zoom_in,
                                l.zoom_out,
                                l.filter_mode,
                                l.cutoff,
                                l.res_caption,
                                l.res,
                                l.preset_caption,
                                l.user_presets,
                                l.key_row};
  auto add = [&](const auto& rects) {
    for (const Rect& rect : rects) controls.push_back(rect);
  };
  add(s.captions);
  add(s.bars);
  add(h.dac_buttons);
  add(l.switches);
  add(l.stretch_bars);
  add(l.presets);
  return controls;
}

struct WidthCase {
  float width;
  float sound;      // Ws
  float header;     // Wh
  float sound_bar;  // the sound panel's bar width
  float content;    // X
  float column;     // C
};

// The width of 1200 shows the limit at work: 0.39 of it would be 468, but the sound panel stops at
// 380 and the header gets the remaining 820.
TEST(MainLayout, PanelWidthsFollowTheWindowWidth) {
  const WidthCase cases[] = {
      {760.0f, 296.4f, 463.6f, 200.4f, 744.0f, 244.0f},
      {840.0f, 327.6f, 512.4f, 231.6f, 824.0f, 270.6667f},
      {1200.0f, 380.0f, 820.0f, 284.0f, 1184.0f, 390.6667f},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.width);
    const MainLayout layout = compute_main_layout(c.width, 518.0f, monospace);
    EXPECT_NEAR(layout.sound.frame.width(), c.sound, 1e-3);
    EXPECT_NEAR(layout.header.frame.width(), c.header, 1e-3);
    EXPECT_FLOAT_EQ(layout.header.frame.x0, layout.sound.frame.x1);
    EXPECT_NEAR(layout.sound.bars[0].width(), c.sound_bar, 1e-3);
    EXPECT_NEAR(layout.lower.content_width, c.content, 1e-3);
    EXPECT_NEAR(layout.lower.column_width, c.column, 1e-3);
    EXPECT_NEAR(layout.lower.mode.width(), c.column, 1e-3);
    // PRESET, six buttons and USER (1.5 buttons wide), 4 apart, fill X exactly.
    EXPECT_NEAR(layout.lower.presets[0].width(), (c.content - 78.0f) / 7.5f, 1e-3);
    // The 78 taken off X above is seven gaps of 4 and a caption of 50, and 7.5 is six buttons plus
    // USER's 1.5. For 840 a button is (824 - 78) / 7.5 = 99.467 wide and USER 149.2.
    EXPECT_NEAR(layout.lower.user_presets.width(), 1.5f * layout.lower.presets[0].width(), 1e-3);
    EXPECT_NEAR(layout.lower.user_presets.x1, layout.lower.preset_caption.x0 + c.content, 1e-3);
    // The root region has no padding: the upper row starts at the window's corner,
    // the waveform spans the whole width.
    EXPECT_EQ(layout.sound.frame.x0, 0.0f);
    EXPECT_EQ(layout.sound.frame.y0, 0.0f);
    EXPECT_EQ(layout.wave.x0, 0.0f);
    EXPECT_EQ(layout.wave.width(), c.width);
  }
}

TEST(MainLayout, RegionsStackWithoutGapsAndTheDefaultSizeFitsEveryControl) {
  const MainLayout layout = compute_main_layout(840.0f, 518.0f, monospace);
  EXPECT_EQ(layout.sound.frame.height(), 158.0f);
  EXPECT_EQ(layout.header.frame.height(), 158.0f);
  EXPECT_EQ(layout.info.frame.y0, 158.0f);
  EXPECT_EQ(layout.wave.y0, layout.info.frame.y1);
  EXPECT_EQ(layout.strip.y0, layout.wave.y1);
  EXPECT_EQ(layout.strip.height(), 7.0f);
  EXPECT_EQ(layout.lower.frame.y0, layout.strip.y1);
  EXPECT_EQ(layout.lower.frame.height(), 170.0f);

  const Rect window{0.0f, 0.0f, 840.0f, 518.0f};
  for (const Rect& control : every_control(layout)) {
    EXPECT_TRUE(control.inside(window))
        << control.x0 << "," << control.y0 << " - " << control.x1 << "," << control.y1;
  }
  EXPECT_LE(layout.lower.frame.y1, 518.0f);
  // The rows of the lower panel, from its top: columns, gap 6, presets, gap 4, keys.
  EXPECT_EQ(layout.lower.mode.y0, layout.lower.frame.y0 + 6.0f);
  // The rows add up to the panel's 170: 6 above, 108 for the columns, 6, the presets, 4, the keys
  // and 6 below, which leaves 40 for presets and keys together.
  EXPECT_EQ(layout.lower.switches[0].y1, layout.lower.mode.y0 + 108.0f);
  EXPECT_EQ(layout.lower.presets[0].y0, layout.lower.switches[0].y1 + 6.0f);
  EXPECT_EQ(layout.lower.key_row.y0, layout.lower.presets[0].y1 + 4.0f);
  EXPECT_EQ(layout.lower.key_row.y1 + 6.0f, layout.lower.frame.y1);
}

// The height is the available space less 177, but at least 111: 326 - 177 = 149 and 600 - 177 =
// 423, while 100 would go negative and gives 111. At 288 both rules meet, since 288 - 177 is 111.
TEST(MainLayout, WaveformHeightKeepsRoomForTheStripAndTheLowerPanel) {
  struct Case {
    float available;
    float height;
  };
  // 288 is what the minimum height leaves below the information bar; above it the
  // waveform takes everything the strip and the lower panel (177) leave.
  const Case cases[] = {
      {326.0f, 149.0f}, {100.0f, 111.0f}, {288.0f, 111.0f}, {600.0f, 423.0f}, {16192.0f, 16015.0f}};
  for (const Case& c : cases) EXPECT_EQ(waveform_height(c.available), c.height) << c.available;
}

// The comparisons are strict, so that neighbours sharing an edge do not overlap: for a panel that
// ends at y 158 and one that starts there, 158 < 158 is false.
bool overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(MainLayout, EverySizeFromTheMinimumUpLaysOutWholeWithNoBandBelowTheKeys) {
  struct Case {
    float width, height;
  };
  const Case cases[] = {{kMinimumWidth, kMinimumHeight},
                        {840.0f, 518.0f},
                        {1100.0f, 686.0f},
                        {1400.0f, 858.0f},
                        {2000.0f, 1200.0f},
                        {760.0f, 16384.0f},
                        {16384.0f, 16384.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const MainLayout layout = compute_main_layout(c.width, c.height, monospace);
    const Rect window{0.0f, 0.0f, c.width, c.height};
    for (const Rect& control : every_control(layout)) {
      EXPECT_TRUE(control.inside(window))
          << control.x0 << "," << control.y0 << " - " << control.x1 << "," << control.y1;
    }
    const Rect panels[] = {layout.sound.frame, layout.header.frame, layout.info.frame,
                           layout.wave,        layout.strip,        layout.lower.frame};
    for (std::size_t i = 0; i < std::size(panels); ++i) {
      EXPECT_TRUE(panels[i].inside(window)) << i;
      for (std::size_t j = i + 1; j < std::size(panels); ++j) {
        EXPECT_FALSE(overlap(panels[i], panels[j])) << i << " and " << j;
      }
    }
    for (const Rect& key : key_row_cells(layout.lower.key_row, 16)) {
      EXPECT_TRUE(key.inside(layout.lower.frame));
    }
    // The factory presets' labels fit their shrunk buttons with room at both ends.
    for (std::size_t i = 0; i < instrument::kPresetCount; ++i) {
      // The button shrinks with the window: at a width of 760 it is (744 - 78) / 7.5 = 88.8 wide,
      // so a label may measure at most 80.8. A longer label can fail at the narrow sizes and still
      // pass at the wide ones.
      EXPECT_LE(monospace(instrument::kPresetLabels[i], font_size::widget) + 8.0f,
                layout.lower.presets[i].width())
          << instrument::kPresetLabels[i];
    }
    // The lower panel ends at the window's bottom: only its 6-unit margin is below
    // the keys.
    EXPECT_EQ(layout.lower.frame.y1, c.height);
    EXPECT_EQ(layout.lower.key_row.y1, c.height - 6.0f);
  }
}

TEST(MainLayout, ControlsSitInTheirRowsAtTheirSizes) {
  const MainLayout layout = compute_main_layout(840.0f, 518.0f, monospace);
  const auto& h = layout.header;
  EXPECT_EQ(h.dac_buttons[0].width(), 78.0f);
  EXPECT_EQ(h.dac_buttons[3].width(), 56.0f);
  EXPECT_EQ(h.dac_buttons[1].x0, h.dac_buttons[0].x1 + 5.0f);
  EXPECT_EQ(h.dac_buttons[0].x0, h.dac_caption.x1 + 5.0f);
  EXPECT_EQ(h.tune.x0, h.norm.x1 + 5.0f);
  EXPECT_EQ(h.tune.width(), 136.0f);
  // Right-aligned: the badge and READY end at the content's right edge.
  EXPECT_FLOAT_EQ(h.badge.x1, h.frame.x1 - 15.0f);
  EXPECT_FLOAT_EQ(h.ready.x1, h.frame.x1 - 15.0f);
  EXPECT_FLOAT_EQ(layout.info.load.x1, 840.0f - 11.0f);
  EXPECT_EQ(layout.info.load.width(), 58.0f);
  EXPECT_EQ(layout.info.load.height(), 22.0f);
  // The caption boxes and their bars, 68 + bar, directly side by side.
  EXPECT_EQ(layout.sound.captions[2].width(), 68.0f);
  EXPECT_EQ(layout.sound.bars[2].x0, layout.sound.captions[2].x1);
  EXPECT_EQ(layout.sound.bars[1].y0, layout.sound.bars[0].y1 + 4.0f);

  const auto& l = layout.lower;
  const float c = l.column_width;
  EXPECT_FLOAT_EQ(l.reverse.x0, l.mode.x1 + 6.0f);
  EXPECT_FLOAT_EQ(l.show_all.x0, l.reverse.x1 + 6.0f);
  EXPECT_FLOAT_EQ(l.switches[2].x1, l.mode.x1);
  EXPECT_FLOAT_EQ(l.zoom_out.x1, l.show_all.x1);
  // Each bar takes what its neighbour leaves of the column: 34 for the filter mode and a gap of 4
  // make 38, 54 for the caption and 4 make 58. With C = 270.667 the bars are 232.667 and 212.667
  // wide.
  EXPECT_FLOAT_EQ(l.cutoff.width(), c - 38.0f);
  EXPECT_FLOAT_EQ(l.res.width(), c - 58.0f);
  EXPECT_EQ(l.filter_mode.width(), 34.0f);
  EXPECT_EQ(l.res_caption.width(), 54.0f);
}

// Between n cells there are n - 1 gaps of 3: for 16 that is 45, so each cell is (824 - 45) / 16 =
// 48.6875 wide. A count of 0 still yields one cell over the whole row.
TEST(MainLayout, KeyRowCellsShareTheRowThreeApart) {
  const Rect row = Rect::sized(8.0f, 400.0f, 824.0f, 20.0f);
  struct Case {
    std::size_t count;
    float width;
  };
  const Case cases[] = {
      {1, 824.0f}, {0, 824.0f}, {13, (824.0f - 36.0f) / 13.0f}, {16, (824.0f - 45.0f) / 16.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const std::vector<Rect> cells = key_row_cells(row, c.count);
    ASSERT_EQ(cells.size(), std::max<std::size_t>(c.count, 1));
    EXPECT_FLOAT_EQ(cells.front().width(), c.width);
    EXPECT_FLOAT_EQ(cells.front().x0, row.x0);
    EXPECT_NEAR(cells.back().x1, row.x1, 1e-3);
    if (cells.size() > 1) {
      EXPECT_FLOAT_EQ(cells[1].x0 - cells[0].x1, 3.0f);
    }
  }
}

TEST(MainLayout, VersionBadgeShowsMajorAndMinor) { EXPECT_EQ(version_badge_text(), "v1.2"); }

}  // namespace
}  // namespace zelvo::editor
