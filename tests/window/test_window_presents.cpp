// Which frames go on the screen: those that draw something new, or mend a picture
// the screen lost; none while the window cannot be seen. Counted by their swaps.

#include <thread>

#include "window/swap_counter.h"
#include "window/window_fixture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

class WindowPresents : public WindowTest {
 protected:
  int presented() const { return swaps_of(drawable_); }

  // Opens the editor in a window of the host's inside its top-level, as a DAW has
  // it; that window.
  Window open_in_holder() {
    const Window holder = XCreateSimpleWindow(host.display(), parent, 0, 0, 900, 600, 0, 0, 0);
    XMapWindow(host.display(), holder);
    XSync(host.display(), False);
    EXPECT_TRUE(window.open(holder, 1.0f));
    EXPECT_TRUE(draw_frames(3));
    drawable_ = editor_window(host, holder);
    EXPECT_NE(drawable_, 0u);
    return holder;
  }

  // Ticks until a frame is presented or `most` ticks have passed: whether one was.
  bool presents_within(int most) {
    const int before = presented();
    for (int tick = 0; tick < most; ++tick) {
      window.tick();
      if (presented() > before) return true;
      std::this_thread::sleep_for(4ms);
    }
    return false;
  }

  std::uintptr_t drawable_ = 0;
};

TEST_F(WindowPresents, OnlyFramesThatDrawSomethingNewOrMendTheScreen) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(5));
  drawable_ = child();
  // The first frame, and perhaps once more for the exposure of the mapping.
  const int opened = presented();
  EXPECT_GE(opened, 1);
  EXPECT_LE(opened, 2);
  // Frames that draw the same are built, not presented.
  ASSERT_TRUE(draw_frames(10));
  EXPECT_EQ(presented(), opened);

  struct Case {
    const char* change;
    std::function<void()> make;
    int ticks;  // within which it is on the screen
  };
  const Case cases[] = {
      {"a value the frame shows", [&] { editor.level += 20.0f; }, 1},
      {"a new size",
       [&] {
         window.set_size({900, 600});
       },
       1},
      {"a new scale", [&] { window.set_scale(1.5f); }, 1},
      {"part of the picture lost",
       [&] {
         XClearArea(host.display(), drawable_, 0, 0, 20, 20, True);
         XSync(host.display(), False);
       },
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    EXPECT_TRUE(presents_within(c.ticks));
    // And then it settles again.
    ASSERT_TRUE(draw_frames(5));
    const int settled = presented();
    ASSERT_TRUE(draw_frames(10));
    EXPECT_EQ(presented(), settled);
  }
}

TEST_F(WindowPresents, NoneWhileAnAncestorIsUnmappedWhichLetsGoOfAHeldButton) {
  open_in_holder();
  // A press held in the editor, as a drag begins.
  ASSERT_TRUE(xdotool({"mousemove", "150", "300"}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(pump_until(window, [&] { return editor.frames.back().down[0]; }));

  // The host hides its top-level and keeps the editor in it.
  XUnmapWindow(host.display(), parent);
  XSync(host.display(), False);
  ASSERT_TRUE(pump_until(window, [&] { return !editor.frames.back().down[0]; }));
  const int hidden = presented();
  editor.level = 30.0f;
  pump_for(window, 100ms);
  EXPECT_EQ(presented(), hidden);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));

  // Mapped again, the editor is back at once, showing what changed meanwhile.
  XMapWindow(host.display(), parent);
  XSync(host.display(), False);
  EXPECT_TRUE(presents_within(3));
  const Screenshot shot(host.display(), parent);
  const TestEditor::Block& red = TestEditor::kRed;
  const auto below_red_x = static_cast<unsigned>(red.left + 20);
  const auto below_red_y = static_cast<unsigned>(red.bottom + 15);
  EXPECT_TRUE(near(shot.at(below_red_x, below_red_y), TestEditor::kGreen.rgb));
  EXPECT_FALSE(editor.frames.back().down[0]);
}

TEST_F(WindowPresents, ATopLevelTheHostMovesItsWindowIntoIsWatchedToo) {
  const Window holder = open_in_holder();
  // Into another top-level, as a window manager's frame takes one in.
  const Window other = host.make_parent(0, 0, 1000, 700);
  XReparentWindow(host.display(), holder, other, 0, 0);
  XSync(host.display(), False);
  pump_for(window, 100ms);

  XUnmapWindow(host.display(), other);
  XSync(host.display(), False);
  pump_for(window, 50ms);
  const int hidden = presented();
  editor.level = 30.0f;
  pump_for(window, 100ms);
  EXPECT_EQ(presented(), hidden);
  XMapWindow(host.display(), other);
  XSync(host.display(), False);
  EXPECT_TRUE(presents_within(3));
}

TEST_F(WindowPresents, ATopLevelStaysWatchedWhileAnyEditorInItIsOpen) {
  // Two editors of one connection in one top-level: the first one closing must
  // not take the watch of the top-level from the other.
  TestEditor other_editor;
  editor_host::EditorHost other(other_editor, gestures,
                                [](params::EditorSize::Size) { return false; });
  const Window holder = XCreateSimpleWindow(host.display(), parent, 0, 0, 900, 600, 0, 0, 0);
  XMapWindow(host.display(), holder);
  XSync(host.display(), False);
  ASSERT_TRUE(other.open(holder, 1.0f));
  other.set_visible(true);
  open_in_holder();
  window.close();

  const std::uintptr_t other_drawable = editor_window(host, holder);
  ASSERT_NE(other_drawable, 0u);
  pump_for(other, 100ms);
  XUnmapWindow(host.display(), parent);
  XSync(host.display(), False);
  pump_for(other, 50ms);
  const int hidden = swaps_of(other_drawable);
  other_editor.level = 30.0f;
  pump_for(other, 100ms);
  EXPECT_EQ(swaps_of(other_drawable), hidden);
}

}  // namespace
}  // namespace zelvo::test
