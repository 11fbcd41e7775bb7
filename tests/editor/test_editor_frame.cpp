/*
 * Runs the whole editor frame by frame and checks what it draws, what its status line says and
 * which parameter edits it reports. Files reach it through `input`, and a load has to be waited
 * for with loads.wait_until_idle() before its result is read. Pointer input goes through the
 * harness and comes back as recorded gestures. The last test uses harnesses alone, to check how
 * fonts follow the display scale.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fstream>
#include <system_error>

#include "editor/editor_theme.h"
#include "editor/editor_window.h"
#include "editor/load_status.h"
#include "editor/painter.h"
#include "editor/wave_math.h"
#include "editor_fixture.h"
#include "sample/builtin_sample.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::test {

using namespace zelvo::editor;
using namespace zelvo::instrument;
using namespace zelvo::sample;

namespace {

using Calls = std::vector<std::string>;

class EditorFrame : public EditorTest {
 protected:
  // Pastes that name no regular file are ignored, so tests need real ones; the fixture's decoder
  // never looks at the text inside.
  std::filesystem::path file(const char* name) {
    std::filesystem::path path = files / name;
    std::ofstream(path) << "audio";
    return path;
  }
  std::string status() const { return editor.loading().status()->text(); }
  std::string shown_name() const { return slot->display()->name(); }

  TempDir files;
};

TEST_F(EditorFrame, DrawsTheWholeEditorInsideItsWindowAndAsksForTheNextFrameIn16Ms) {
  std::chrono::milliseconds next{0};
  ui->frame([&] { next = editor.frame(input, gestures); });
  EXPECT_EQ(next, std::chrono::milliseconds(16));
  ImGuiWindow* window = ImGui::FindWindowByName(kEditorWindowName);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Pos.x, 0.0f);
  EXPECT_EQ(window->Size.x, 840.0f);
  EXPECT_EQ(window->Size.y, 518.0f);
  EXPECT_FALSE(window->ScrollbarY);
  // Every shape, text included, lies inside the window at its default size.
  const Rect whole{0.0f, 0.0f, 840.0f, 518.0f};
  ASSERT_FALSE(ui->solid_rects().empty());
  for (const auto& solid : ui->solid_rects()) {
    EXPECT_TRUE(solid.rect.inside(whole))
        << solid.rect.x0 << "," << solid.rect.y0 << " " << solid.rect.x1 << "," << solid.rect.y1;
  }
  EXPECT_EQ(status(), kIdleStatusText);
}

TEST_F(EditorFrame, EveryShapeLiesInsideTheWindowFromTheMinimumSizeUp) {
  struct Case {
    float width, height;
  };
  const Case cases[] = {
      {760.0f, 480.0f}, {840.0f, 518.0f}, {1100.0f, 686.0f}, {1400.0f, 858.0f}, {2000.0f, 1200.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ImGui::GetIO().DisplaySize = ImVec2(c.width, c.height);
    // The fixture has already drawn at 840 x 518, so one frame takes up the new size and the next
    // is the one that is checked.
    frame();
    frame();
    EXPECT_FALSE(ImGui::FindWindowByName(kEditorWindowName)->ScrollbarY);

    // The transparent fringe that smooths outlines reaches a unit past them.
    const Rect bounds = ui->drawn_bounds();
    EXPECT_TRUE(bounds.inside({-1.01f, -1.01f, c.width + 1.01f, c.height + 1.01f}))
        << bounds.x0 << "," << bounds.y0 << " " << bounds.x1 << "," << bounds.y1;
    // The key row's fills reach down to its 6-unit margin above the window's bottom.
    EXPECT_NEAR(bounds.y1, c.height, 0.5f);
    // For a height of 518 the band runs from y 492 to 512; one vertex of that colour inside it is
    // enough.
    EXPECT_TRUE(ui->drew_colour_in({8.0f, c.height - 26.0f, c.width - 8.0f, c.height - 6.0f},
                                   palette::active_fill));
  }
}

TEST_F(EditorFrame, ADropAndAPasteInOneFrameBothLoadAndThePasteComesLast) {
  const auto dropped = file("dropped.wav");
  const auto pasted = file("pasted.wav");
  input.dropped_files = {dropped, file("second.wav")};
  // The quotes and spaces around the path must come off. The second paste is there to be passed
  // over: were it loaded last, dropped.wav would be shown at the end.
  input.pasted_texts = {"  \"" + pasted.string() + "\" ", dropped.string()};
  frame();
  loads.wait_until_idle();
  EXPECT_EQ(shown_name(), "pasted.wav");
  // 441 samples at 44100 Hz are 0.01 s, and a sample without slice markers counts as one slice.
  EXPECT_EQ(status(), "LOADED pasted.wav (0.01s \u00B7 1 SLICES)");
}

TEST_F(EditorFrame, OnlyTheFirstDroppedFileCountsAndOnlyWhenItHasAPath) {
  // The first entry has no path, and the editor must not fall back to the second.
  input.dropped_files = {std::nullopt, file("kick.wav")};
  frame();
  EXPECT_EQ(status(), kIdleStatusText);

  input.dropped_files = {file("kick.wav"), file("snare.wav")};
  frame();
  loads.wait_until_idle();
  EXPECT_EQ(shown_name(), "kick.wav");
}

TEST_F(EditorFrame, PastesThatNameNoRegularFileAreIgnoredSilently) {
  std::filesystem::create_directory(files / "folder");
  // A directory, a path to nothing and plain text: none may change the status line or the shown
  // sample.
  for (const std::string& text :
       {(files / "folder").string(), (files / "missing.wav").string(), std::string("hello")}) {
    input.pasted_texts = {text};
    frame();
  }
  loads.wait_until_idle();
  EXPECT_EQ(status(), kIdleStatusText);
  EXPECT_EQ(shown_name(), "sine.wav");
}

// A project's sample that cannot be loaded shows in the status line with its name
// and the decoder's reason, and LOAD opens in its folder, until another is loaded.
TEST_F(EditorFrame, AProjectsSampleThatCannotBeLoadedShowsUntilAnotherIs) {
  loads.set_decoder({});  // the real one
  // Never created, so the real decoder fails on it; the expected text below takes the system's own
  // wording for that error.
  const auto gone = files / "Gone Kick.wav";
  loads.restore(gone);  // as initialize starts it for a reopened project
  loads.wait_until_idle();
  frame();
  const std::string shown = status();
  EXPECT_EQ(shown, "ERROR: PROJECT SAMPLE Gone Kick.wav NOT LOADED: Failed to stat file: " +
                       std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_LE(text_width(shown, font_size::status), layout.header.status.width())
      << "all of it shows";
  EXPECT_EQ(shown_name(), "sine.wav");
  click(layout.info.load);
  loads.wait_until_idle();
  // The dialog may still be open when click() returns, so its records are read only after it
  // closes.
  editor.loading().wait_until_dialog_closed();
  ASSERT_EQ(dialog->shown.load(), 1);
  EXPECT_EQ(dialog->folders.back(), files.path());

  const auto kick = files / "kick.wav";
  // A real tone this time, since the real decoder is in use and file() writes only a word of text;
  // 4410 samples at 44100 Hz give the 0.10 s in the status.
  ASSERT_EQ(write_tone_file(kick, AudioFormat::Wav, 44100, 1, 4410), "");
  input.dropped_files = {kick};
  frame();
  loads.wait_until_idle();
  frame();
  EXPECT_EQ(status(), "LOADED kick.wav (0.10s \u00B7 1 SLICES)");
  click(layout.info.load);
  editor.loading().wait_until_dialog_closed();
  // After a successful load the dialog gets an empty path instead of the missing sample's folder.
  EXPECT_EQ(dialog->folders.back(), std::filesystem::path());
}

TEST_F(EditorFrame, EachFrameFreesTheSamplesTheEngineRetired) {
  slot->retire(sine_sample());
  slot->retire(sine_sample());
  ASSERT_EQ(slot->retired_count(), 2u);
  frame();
  EXPECT_EQ(slot->retired_count(), 0u);
}

TEST_F(EditorFrame, AMissingShownSampleDrawsTheBuiltInOne) {
  // A slot that holds no sample. The editor draws its own fallback without publishing it, as the
  // null display() afterwards shows.
  auto empty = std::make_shared<SampleSlot>(nullptr);
  SamplerEditor bare(params, empty, feedback, loads, dialog);
  ImGuiHarness window(840.0f, 518.0f, 1.0f, [&](float scale) { bare.setup(scale); });
  window.frame([&] { bare.frame(input, gestures); });
  EXPECT_EQ(empty->display(), nullptr);
  EXPECT_TRUE(window.drew_colour_in(layout.wave, palette::signal));
}

TEST_F(EditorFrame, TheMeterShowsEachChannelAndThePlayheadOnlyWhenPlaying) {
  feedback->meter_left.store(1.0f);
  feedback->meter_right.store(0.0f);
  frame();
  const WaveGeometry geometry = wave_geometry(layout.wave, 1.0f, 0.0f);
  const Rect meter = geometry.meter_area();
  // The terms add up to half the meter's width: for one 24 wide, 1.5 + 10 + 0.5 = 12. Each half
  // holds one channel.
  const float middle = meter.x0 + 1.5f + (meter.width() - 4.0f) / 2.0f + 0.5f;
  auto lit_in = [&](float x0, float x1) {
    std::size_t lit = 0;
    // A lit segment can have any of these three colours, so all are counted; a full channel lights
    // 27 and a silent one none.
    for (Rgba colour : {palette::signal, palette::accent, palette::alert}) {
      lit += ui->solid_rects_in({x0, meter.y0, x1, meter.y1}, colour).size();
    }
    return lit;
  };
  EXPECT_EQ(lit_in(meter.x0, middle), 27u);
  EXPECT_EQ(lit_in(middle, meter.x1), 0u);
  EXPECT_EQ(ui->solid_rects_in(layout.wave, palette::alert).size(), 1u);  // the top lit one

  // No note: no playhead line. A note at the middle: a 2-point white line there.
  EXPECT_TRUE(ui->solid_rects_in(geometry.wave_area(), palette::white).empty());
  feedback->playhead.store(0.5f);
  frame();
  const auto lines = ui->solid_rects_in(geometry.wave_area(), palette::white);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].rect.centre_x(), geometry.x_of(0.5f));
  EXPECT_FLOAT_EQ(lines[0].rect.width(), 2.0f);
}

TEST_F(EditorFrame, ADragCutOffByItsWindowClosingIsEndedInTheNextWindow) {
  const Rect& bar = layout.sound.bars[0];  // TUNE
  ui->move_to(bar.centre_x(), bar.centre_y());
  frame();
  ui->press();
  frame();
  ui->move_by(20.0f, 0.0f);
  frame();
  ASSERT_EQ(gestures.calls, (Calls{"begin tune", "set tune"}));

  // The host closes the window mid-drag and opens a new one.
  ui = std::make_unique<ImGuiHarness>(840.0f, 518.0f, 1.0f,
                                      [this](float scale) { editor.setup(scale); });
  // The editor object outlives the window and still holds the open edit. The new harness starts
  // with no button down, so this frame is where the edit gets its end.
  frame();
  EXPECT_EQ(gestures.calls, (Calls{"begin tune", "set tune", "end tune"}));
  // A further frame must not end it again.
  frame();
  EXPECT_EQ(gestures.calls.size(), 3u);
}

TEST_F(EditorFrame, TwoEditorsInTwoContextsKeepTheirOwnInput) {
  auto other_params = std::make_shared<SamplerParams>();
  auto other_slot = std::make_shared<SampleSlot>(sine_sample());
  auto other_feedback = std::make_shared<FeedbackCells>();
  SampleLoadQueue other_loads(other_slot, other_params->sample_path);
  SamplerEditor other(other_params, other_slot, other_feedback, other_loads, dialog);
  ImGuiHarness other_ui(840.0f, 518.0f, 1.0f, [&](float scale) { other.setup(scale); });
  RecordingGestures other_gestures;
  // Alternating the frames switches the current context each time, so input state shared between
  // the editors would show up here.
  auto both = [&] {
    frame();
    other_ui.frame([&] { other.frame({}, other_gestures); });
  };

  // A drag on this editor's TUNE bar while the other's pointer rests on its own.
  const Rect& bar = layout.sound.bars[0];
  other_ui.move_to(bar.centre_x(), bar.centre_y());
  ui->move_to(bar.x0 + 10.0f, bar.centre_y());
  both();
  ui->press();
  both();
  for (int step = 0; step < 3; ++step) {
    // Three steps take the pointer from 10 to 100 units right of the bar's left edge.
    ui->move_by(30.0f, 0.0f);
    both();
  }
  ui->release();
  both();
  EXPECT_EQ(gestures.calls.front(), "begin tune");
  EXPECT_EQ(gestures.calls.back(), "end tune");
  EXPECT_TRUE(other_gestures.calls.empty());
  EXPECT_EQ(other_params->tune.value(), 0.0f);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

TEST(EditorSetup, FontsAreRasterizedAtTheScaleAndMeasuredInPoints) {
  // Kept outside the block because the first context is destroyed before the second is built.
  float width_at_one = 0.0f;
  {
    ImGuiHarness one(840.0f, 518.0f, 1.0f);
    ImGui::SetCurrentContext(one.context());
    width_at_one = text_width("SAMPLENAME:", font_size::sample_info);
  }
  ImGuiHarness two(840.0f, 518.0f, 2.0f);
  ImGui::SetCurrentContext(two.context());
  const ImGuiIO& io = ImGui::GetIO();
  ASSERT_EQ(io.Fonts->Fonts.Size, static_cast<int>(font_size::all.size()));
  // 10.5 points at scale 2 are 21 pixels, and 24 points are 48.
  EXPECT_EQ(font_at(font_size::widget)->FontSize, 21.0f);
  EXPECT_EQ(font_at(font_size::title_big)->FontSize, 48.0f);
  // The glyphs have twice the pixels, but layout works in points, so the measured width must stay
  // the same apart from rounding.
  EXPECT_NEAR(text_width("SAMPLENAME:", font_size::sample_info), width_at_one, 0.5f);
  EXPECT_GT(width_at_one, 0.0f);

  // A new scale replaces the fonts rather than adding more.
  apply_editor_theme();
  add_editor_fonts(1.5f);
  EXPECT_EQ(io.Fonts->Fonts.Size, static_cast<int>(font_size::all.size()));
  // The same 10.5 points at scale 1.5 give 15.75 pixels.
  EXPECT_EQ(io.Fonts->ConfigData[0].SizePixels, 15.75f);  // the window builds them later
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 15.0f / 255.0f);
}

}  // namespace
}  // namespace zelvo::test
