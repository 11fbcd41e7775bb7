// The editor's window in a real X server: opening, sizes, scales, looks, many
// windows, and hosts that destroy things in the wrong order.

#include <dirent.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "window/swap_counter.h"
#include "window/window_fixture.h"

namespace zelvo::test {
namespace {

// Takes windows through opening, resizing, hiding and closing, and compares what the editor
// recorded with what the X server reports over the host's own connection and with the pixels on
// the screen. Most changes are followed by drawn frames before the server is asked, since the
// window catches up while it is pumped. Tests that end a window in unusual ways create a separate
// EditorHost, so that they can destroy it midway. Leaks show as a change in this function's count
// of open descriptors between two points of a test.
int open_file_descriptors() {
  int count = 0;
  // The count includes the entries "." and ".." and the descriptor of this listing itself. They
  // are the same on every call, so a comparison of two counts is sound while a single count means
  // little.
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

class WindowLooks : public WindowTest, public ::testing::WithParamInterface<float> {};

TEST_P(WindowLooks, OpensAtTheSavedSizeAndShowsTheEditorsColoursAndTheGrip) {
  const float scale = GetParam();
  // Small enough to fit in the parent at scale 2.
  editor.size().set(800, 500);
  ASSERT_TRUE(open(scale));
  EXPECT_TRUE(window.is_open());
  EXPECT_TRUE(editor.size().open.load());
  ASSERT_TRUE(draw_frames());

  const auto physical = [&](float logical) {
    return static_cast<unsigned>(std::lround(logical * scale));
  };
  EXPECT_EQ(host.size_of(child()), (params::EditorSize::Size{physical(800), physical(500)}));
  const FrameSeen& last = editor.frames.back();
  EXPECT_FLOAT_EQ(last.display_size.x, 800.0f);
  EXPECT_FLOAT_EQ(last.display_size.y, 500.0f);
  EXPECT_FLOAT_EQ(last.framebuffer_scale.x, scale);
  EXPECT_GT(last.delta_time, 0.0f);
  EXPECT_EQ(editor.setups, std::vector<float>{scale});

  const Screenshot shot(host.display(), parent);
  if (const char* folder = std::getenv("ZELVO_SCREENSHOT_DIR")) {
    shot.save_png(std::filesystem::path(folder) /
                  ("editor-window-x" + std::to_string(scale) + ".png"));
  }
  const auto at = [&](float x, float y) { return shot.at(physical(x), physical(y)); };
  const TestEditor::Block& red = TestEditor::kRed;
  const TestEditor::Block& green = TestEditor::kGreen;
  EXPECT_TRUE(near(at((red.left + red.right) / 2, (red.top + red.bottom) / 2), red.rgb));
  EXPECT_TRUE(near(at(red.left + 1, red.top + 1), red.rgb));
  EXPECT_TRUE(near(at(red.right - 1, red.bottom - 1), red.rgb));
  EXPECT_TRUE(near(at((green.left + green.right) / 2, (green.top + green.bottom) / 2), green.rgb));
  EXPECT_TRUE(near(at(50, 50), TestEditor::kBackground));
  EXPECT_TRUE(near(at(780, 300), TestEditor::kBackground));
  // The grip's triangle in the corner, and nothing of it above its diagonal.
  EXPECT_FALSE(near(at(797, 497), TestEditor::kBackground));
  EXPECT_TRUE(near(at(786, 486), TestEditor::kBackground));
  // Nothing of the window past its size.
  EXPECT_TRUE(near(shot.at(physical(800) + 2, 100), {0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowLooks, ::testing::Values(1.0f, 1.5f, 2.0f));

TEST_F(WindowTest, SetSizeGrowsAndShrinksTheWindowButNeverBelowTheMinimum) {
  ASSERT_TRUE(open());
  struct Case {
    params::EditorSize::Size asked, kept;
  };
  const Case cases[] = {
      {{1200, 800}, {1200, 800}}, {{800, 500}, {800, 500}},   {{700, 300}, {760, 480}},
      {{0, 0}, {760, 480}},       {{761, 2000}, {761, 2000}},
  };
  for (const Case& c : cases) {
    window.set_size(c.asked);
    EXPECT_EQ(window.size(), c.kept);
    EXPECT_EQ(editor.size().get(), c.kept);
    ASSERT_TRUE(draw_frames(2));
    EXPECT_EQ(host.size_of(child()), c.kept);
    EXPECT_FLOAT_EQ(editor.frames.back().display_size.x, static_cast<float>(c.kept.width));
    EXPECT_FLOAT_EQ(editor.frames.back().display_size.y, static_cast<float>(c.kept.height));
  }
  // Absurd sizes are cut to what a GL viewport can take.
  window.set_size({100000, 100000});
  EXPECT_EQ(window.size(), (params::EditorSize::Size{16384, 16384}));
  window.set_size({900, 600});
  ASSERT_TRUE(draw_frames(1));
  EXPECT_EQ(host.size_of(child()), (params::EditorSize::Size{900, 600}));
}

TEST_F(WindowTest, OddScalesAreClampedAndANewScaleRebuildsTheFonts) {
  ASSERT_TRUE(open(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(window.scale(), 1.0f);
  ASSERT_TRUE(draw_frames(1));
  struct Case {
    float asked, kept;
  };
  const Case cases[] = {{2.0f, 2.0f},
                        {0.0f, 2.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 2.0f},
                        {std::numeric_limits<float>::infinity(), 2.0f},
                        {-1.0f, 2.0f},
                        {10.0f, 4.0f},
                        {0.1f, 0.5f},
                        {1.25f, 1.25f}};
  for (const Case& c : cases) {
    window.set_scale(c.asked);
    EXPECT_EQ(window.scale(), c.kept) << c.asked;
    ASSERT_TRUE(draw_frames(1));
    EXPECT_EQ(editor.setups.back(), c.kept);
    EXPECT_FLOAT_EQ(editor.frames.back().framebuffer_scale.x, c.kept);
    EXPECT_FLOAT_EQ(editor.frames.back().display_size.x, 840.0f);
    const auto width = static_cast<std::uint32_t>(std::lround(840.0f * c.kept));
    EXPECT_EQ(host.size_of(child()).width, width);
    // Drawn with the new fonts' texture: the red block is where it belongs.
    const auto at = [&](float logical) { return static_cast<unsigned>(logical * c.kept); };
    EXPECT_TRUE(
        near(Screenshot(host.display(), parent).at(at(150), at(125)), TestEditor::kRed.rgb));
  }
  // One setup at the open and one per change of scale.
  EXPECT_EQ(editor.setups, (std::vector<float>{1.0f, 2.0f, 4.0f, 0.5f, 1.25f}));
}

struct ZoomCase {
  const char* name;
  float scale;
  params::EditorSize::Size size;  // before
  bool grant;
  float zoom_asked;
  float zoom;  // after
  params::EditorSize::Size kept;
  params::EditorSize::Size window;  // physical pixels
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class Zoom : public WindowTest, public ::testing::WithParamInterface<ZoomCase> {};

// The same logical size at the new zoom asks the host for other pixels; a host
// that refuses keeps them, and the layout gets what they hold unless that is less
// than the minimum.
TEST_P(Zoom, AsksTheHostForTheZoomedSizeOrKeepsThePixelsItHas) {
  const ZoomCase& c = GetParam();
  grant = c.grant;
  editor.size().set(c.size.width, c.size.height);
  ASSERT_TRUE(open(c.scale));
  ASSERT_TRUE(draw_frames(1));
  editor.zoom_request = c.zoom_asked;
  ASSERT_TRUE(draw_frames(3));
  EXPECT_EQ(requests, (std::vector<params::EditorSize::Size>{c.size}));
  EXPECT_EQ(window.zoom(), c.zoom);
  EXPECT_EQ(editor.size().zoom(), c.zoom);
  EXPECT_EQ(editor.size().get(), c.kept);
  EXPECT_EQ(host.size_of(child()), c.window);
  const FrameSeen& seen = editor.frames.back();
  EXPECT_EQ(seen.zoom, c.zoom);
  EXPECT_FLOAT_EQ(seen.framebuffer_scale.x, c.scale * c.zoom);
  EXPECT_NEAR(seen.display_size.x, static_cast<float>(c.window.width) / (c.scale * c.zoom), 1e-3);
  EXPECT_EQ(editor.setups.back(), c.scale * c.zoom);
  EXPECT_EQ(editor.setups.size(), c.zoom == 1.0f ? 1u : 2u);
  // The red block at its logical place, in the window's pixels.
  const float per_unit = c.scale * c.zoom;
  const auto at = [&](float logical) { return static_cast<unsigned>(logical * per_unit); };
  const TestEditor::Block& red = TestEditor::kRed;
  EXPECT_TRUE(near(Screenshot(host.display(), parent).at(at(150), at(125)), red.rgb));
}

INSTANTIATE_TEST_SUITE_P(
    HostsAndSizes, Zoom,
    ::testing::Values(
        ZoomCase{"Granted", 1.0f, {840, 518}, true, 1.25f, 1.25f, {840, 518}, {1050, 648}},
        ZoomCase{"GrantedAtScale2", 2.0f, {840, 518}, true, 1.5f, 1.5f, {840, 518}, {2520, 1554}},
        ZoomCase{"RefusedWhereTheLayoutStillFits",
                 1.0f,
                 {1400, 858},
                 false,
                 1.5f,
                 1.5f,
                 {933, 572},
                 {1400, 858}},
        ZoomCase{"RefusedBelowTheMinimum",
                 1.0f,
                 {840, 518},
                 false,
                 1.25f,
                 1.0f,
                 {840, 518},
                 {840, 518}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(WindowTest, HiddenWindowsDrawNothingUntilShownAgain) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  const std::uintptr_t drawable = child();
  const int presented = swaps_of(drawable);
  window.set_visible(false);
  window.tick();  // takes what hiding brings: the pointer gone, the focus lost
  // Then no frame is built, though what it would show changes.
  const std::size_t built = editor.frames.size();
  editor.level = 10.0f;
  pump_for(window, std::chrono::milliseconds(100));
  EXPECT_EQ(editor.frames.size(), built);
  EXPECT_EQ(swaps_of(drawable), presented);
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(host.display(), drawable, &attributes), 0);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  // Shown again, the next frame is on the screen.
  window.set_visible(true);
  window.tick();
  EXPECT_EQ(swaps_of(drawable), presented + 1);
}

TEST_F(WindowTest, OpensAndClosesAHundredTimesLeavingNothingBehind) {
  // One full round before the baseline: descriptors that libraries open once and keep for the
  // whole process are then not taken for leaks.
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  window.close();
  const int descriptors = open_file_descriptors();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(open()) << i;
    EXPECT_GE(window.connection_fd(), 0);
    ASSERT_TRUE(draw_frames(1)) << i;
    window.close();
    EXPECT_FALSE(window.is_open());
    EXPECT_EQ(window.connection_fd(), -1);
  }
  EXPECT_EQ(open_file_descriptors(), descriptors);
  EXPECT_TRUE(host.children(parent).empty());
  // The first round plus the hundred of the loop: each open sets the editor up again, even at an
  // unchanged scale.
  EXPECT_EQ(editor.setups.size(), 101u);
  EXPECT_FALSE(editor.size().open.load());
}

TEST_F(WindowTest, TwoWindowsAtOnceEachDrawInAToolkitContextOfTheirOwn) {
  TestEditor other_editor;
  editor_host::EditorHost other(other_editor, gestures,
                                [](params::EditorSize::Size) { return false; });
  const Window other_parent = host.make_parent(960, 0, 900, 600);
  ASSERT_TRUE(open());
  ASSERT_TRUE(other.open(other_parent, 1.0f));
  const auto both_drew = [&](std::size_t frames) {
    return pump_until(window, [&] {
      other.tick();
      return editor.frames.size() >= frames && other_editor.frames.size() >= frames;
    });
  };
  ASSERT_TRUE(both_drew(5));
  ImGuiContext* mine = editor.frames.front().context;
  ImGuiContext* theirs = other_editor.frames.front().context;
  EXPECT_NE(mine, nullptr);
  EXPECT_NE(mine, theirs);
  for (const FrameSeen& frame : editor.frames) EXPECT_EQ(frame.context, mine);
  for (const FrameSeen& frame : other_editor.frames) EXPECT_EQ(frame.context, theirs);
  // Both show their editor, and closing one leaves the other drawing.
  const TestEditor::Block& red = TestEditor::kRed;
  EXPECT_TRUE(near(Screenshot(host.display(), parent).at(150, 125), red.rgb));
  EXPECT_TRUE(near(Screenshot(host.display(), other_parent).at(150, 125), red.rgb));
  window.close();
  const std::size_t drawn = other_editor.frames.size();
  other.tick();
  other.tick();
  EXPECT_EQ(other_editor.frames.size(), drawn + 2);
  EXPECT_EQ(other_editor.frames.back().context, theirs);
}

// What the host does once the parent window is gone.
enum class AfterParentGone { Tick, Close, DestroyTheInstance };

const char* name_of(AfterParentGone then) {
  switch (then) {
    case AfterParentGone::Tick:
      return "Tick";
    case AfterParentGone::Close:
      return "Close";
    case AfterParentGone::DestroyTheInstance:
      return "DestroyTheInstance";
  }
  // Reached just for a value that is none of the enumerators.
  return "";
}
void PrintTo(AfterParentGone then, std::ostream* os) { *os << name_of(then); }

class ParentDestroyedFirst : public WindowTest,
                             public ::testing::WithParamInterface<AfterParentGone> {};

TEST_P(ParentDestroyedFirst, LeavesTheProcessAliveAndNothingOpen) {
  const int descriptors = open_file_descriptors();
  auto doomed = std::make_unique<editor_host::EditorHost>(editor, gestures, nullptr);
  ASSERT_TRUE(doomed->open(parent, 1.0f));
  ASSERT_TRUE(pump_until(*doomed, [&] { return editor.frames.size() >= 2; }));
  host.destroy(parent);
  switch (GetParam()) {
    case AfterParentGone::Tick:
      // The tick sees the window go and closes it.
      doomed->tick();
      EXPECT_FALSE(doomed->is_open());
      doomed->close();
      break;
    case AfterParentGone::Close:
      // No tick in between: the window is closed without having seen its end.
      doomed->set_size({1000, 700});
      doomed->set_visible(false);
      doomed->close();
      break;
    case AfterParentGone::DestroyTheInstance:
      break;
  }
  doomed.reset();
  EXPECT_EQ(open_file_descriptors(), descriptors);
  // A new parent takes a new window.
  parent = host.make_parent(0, 0, 1000, 700);
  ASSERT_TRUE(open());
  EXPECT_TRUE(draw_frames(2));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ParentDestroyedFirst,
                         ::testing::Values(AfterParentGone::Tick, AfterParentGone::Close,
                                           AfterParentGone::DestroyTheInstance),
                         [](const auto& test_case) {
                           return std::string(name_of(test_case.param));
                         });

TEST_F(WindowTest, AnInstanceDestroyedWithItsEditorOpenTakesTheWindowAlong) {
  const int descriptors = open_file_descriptors();
  {
    editor_host::EditorHost doomed(editor, gestures, nullptr);
    ASSERT_TRUE(doomed.open(parent, 1.0f));
    ASSERT_TRUE(pump_until(doomed, [&] { return editor.frames.size() >= 2; }));
    EXPECT_EQ(host.children(parent).size(), 1u);
  }
  EXPECT_TRUE(host.children(parent).empty());
  EXPECT_EQ(open_file_descriptors(), descriptors);
  EXPECT_FALSE(editor.size().open.load());
}

// Global because an Xlib error handler is a bare function without a pointer to user data.
int host_errors = 0;
int count_host_error(Display*, XErrorEvent*) {
  ++host_errors;
  return 0;
}

TEST_F(WindowTest, ErrorsOnOtherConnectionsStillReachTheHandlerInstalledBefore) {
  host_errors = 0;
  // Installed before the window opens, so the window has an earlier handler to pass errors on to.
  // The last check of the test reads the handler in force and puts Xlib's default back.
  XSetErrorHandler(count_host_error);
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  // The host's own mistake goes to the host's handler ...
  XUnmapWindow(host.display(), 0x7ffffff0);
  // Requests are buffered and errors arrive later; the sync makes sure this one has been delivered
  // before the count is read.
  XSync(host.display(), False);
  EXPECT_EQ(host_errors, 1);
  // ... the errors the editor's window runs into do not.
  host.destroy(parent);
  // Both calls work on a window that went away with its parent, yet the host's count must stay at
  // 1.
  window.set_size({900, 600});
  window.close();
  EXPECT_EQ(host_errors, 1);
  // With the last window closed, the host's handler is back on its own.
  EXPECT_EQ(XSetErrorHandler(nullptr), &count_host_error);
}

TEST(EditorWindowOpen, FailsWithNothingLeftOpenWithoutAUsableParentOrGlContext) {
  TestEditor editor;
  params::DirectGestures gestures;
  editor_host::EditorHost window(editor, gestures, nullptr);
  {
    // A parent that does not exist, and none at all.
    XHost host;
    EXPECT_FALSE(window.open(0x7ffffff0, 1.0f));
    EXPECT_FALSE(window.open(0, 1.0f));
  }
  {
    // A server without GLX cannot give a 3.3 core context.
    const OwnXServer without_glx({"-extension", "GLX"});
    ASSERT_TRUE(without_glx.running());
    XHost host;
    const Window parent = host.make_parent(0, 0, 900, 600);
    EXPECT_FALSE(window.open(parent, 1.0f));
    EXPECT_TRUE(host.children(parent).empty());
  }
  EXPECT_FALSE(window.is_open());
  EXPECT_EQ(window.connection_fd(), -1);
  EXPECT_TRUE(editor.setups.empty());
  EXPECT_FALSE(editor.size().open.load());
}

}  // namespace
}  // namespace zelvo::test
