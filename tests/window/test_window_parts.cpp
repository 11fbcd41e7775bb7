// The window's parts that need no X server: URI lists, clipboard texts, how
// events become toolkit input, the size grip, which frames count as new, and the
// host's size and scale rules.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <limits>

#include "editor_host/editor_host.h"
#include "editor_host/presented_frame.h"
#include "editor_host/size_grip.h"
#include "editor_host/toolkit_input.h"
#include "platform/paste_text.h"
#include "platform/uri_list.h"
#include "window/size_checks.h"
#include "window/test_editor.h"

namespace zelvo::test {

using namespace zelvo::editor_host;
using namespace zelvo::platform;

namespace {

using platform::WindowEvent;
using namespace platform::window_event;
using Size = params::EditorSize::Size;

// An empty authority, localhost and the host name passed in all count as this machine. The name is
// handed over as "thishost", so the result does not depend on where the test runs.
TEST(UriList, GivesTheFirstLocalFileDecoded) {
  struct Case {
    const char* list;
    std::optional<std::string> path;
  };
  // Comments, blank lines and other schemes are passed over, so the list that starts with "#
  // comment" yields its fourth line. A query or fragment is cut off the path. An escape that is
  // incomplete, not hexadecimal or a NUL gives no path at all, not a path with the raw characters
  // left in.
  const Case cases[] = {
      {"file:///tmp/a%20b.wav\r\nfile:///tmp/c.wav\r\n", "/tmp/a b.wav"},
      {"file:///tmp/only.wav", "/tmp/only.wav"},
      {"FILE:///tmp/upper.wav\n", "/tmp/upper.wav"},
      {"file://localhost/tmp/x.wav", "/tmp/x.wav"},
      {"file://thishost/tmp/x.wav", "/tmp/x.wav"},
      {"file:/tmp/short.wav", "/tmp/short.wav"},
      {"# comment\r\n\r\nhttp://a/b.wav\r\nfile:///tmp/%E2%82%AC.wav\r\n", "/tmp/\xe2\x82\xac.wav"},
      {"file:///tmp/query.wav?x=1#part", "/tmp/query.wav"},
      {"file://otherhost/tmp/x.wav", std::nullopt},
      {"file:///tmp/nul%00.wav", std::nullopt},
      {"file:///tmp/bad%2.wav", std::nullopt},
      {"file:///tmp/bad%zz.wav", std::nullopt},
      {"file:relative.wav", std::nullopt},
      {"https://example.com/x.wav", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::filesystem::path> found =
        platform::first_local_file(c.list, "thishost");
    // An ASSERT, because found is dereferenced below whenever a path is expected, and doing that
    // to an empty optional is undefined.
    ASSERT_EQ(found.has_value(), c.path.has_value()) << c.list;
    if (c.path) {
      EXPECT_EQ(found->string(), *c.path) << c.list;
    }
  }
}

TEST(PasteText, KeepsValidTextAndDropsBinaryInvalidOrOverlongData) {
  struct Case {
    std::string bytes;
    platform::TextEncoding encoding;
    std::optional<std::string> text;
  };
  using platform::TextEncoding;
  // Texts with a NUL are built with an explicit length, since a bare literal would end at the
  // first one. NULs at the end are dropped, so six bytes become "text", but one between characters
  // refuses the whole text. The limit is inclusive: kMaxPasteBytes bytes pass, and one more gives
  // nothing, not a shortened text.
  const Case cases[] = {
      {"/tmp/a b.wav", TextEncoding::Utf8, "/tmp/a b.wav"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", TextEncoding::Utf8,
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"},
      {std::string("text\0\0", 6), TextEncoding::Utf8, "text"},
      {std::string("a\0b", 3), TextEncoding::Utf8, std::nullopt},
      {"\xc3", TextEncoding::Utf8, std::nullopt},              // cut short
      {"\xc0\xaf", TextEncoding::Utf8, std::nullopt},          // overlong
      {"\xed\xa0\x80", TextEncoding::Utf8, std::nullopt},      // a surrogate
      {"\xf4\x90\x80\x80", TextEncoding::Utf8, std::nullopt},  // past U+10FFFF
      {"\xff", TextEncoding::Utf8, std::nullopt},
      {"caf\xe9", TextEncoding::Latin1, "caf\xc3\xa9"},
      {"", TextEncoding::Utf8, ""},
      {std::string(platform::kMaxPasteBytes, 'x'), TextEncoding::Utf8,
       std::string(platform::kMaxPasteBytes, 'x')},
      {std::string(platform::kMaxPasteBytes + 1, 'x'), TextEncoding::Utf8, std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals keeps an empty paste, which is a text, apart from refused data, which is
    // nullopt. The message shows at most 40 bytes because two of the cases are about
    // kMaxPasteBytes long.
    EXPECT_EQ(platform::paste_text_of(c.bytes, c.encoding), c.text) << c.bytes.substr(0, 40);
  }
}

// A toolkit context without a renderer: enough to see what input does to it.
class ToolkitInputTest : public ::testing::Test {
 protected:
  // The new context becomes the current one because none is current at this point. The key map
  // must be filled before a test looks up KeysDown through KeyMap.
  ToolkitInputTest() : context_(ImGui::CreateContext()) {
    editor_host::ToolkitInput::map_keys(ImGui::GetIO());
  }
  // Destroying the current context also clears the toolkit's pointer to it, which lets the next
  // test's context become current in turn.
  ~ToolkitInputTest() override { ImGui::DestroyContext(context_); }

  // Applies events frame by frame as the window host does; one entry per frame,
  // holding how many events it took.
  std::vector<std::size_t> frames_for(const std::vector<WindowEvent>& events, float scale = 1.0f) {
    std::vector<std::size_t> taken;
    std::size_t next = 0;
    // This ends only if a fresh frame takes at least one event: were the first one refused, next
    // would never advance.
    while (next < events.size()) {
      input.begin_frame();
      const std::size_t first = next;
      // Stops at the first event that does not fit and never looks past it, so events keep their
      // order even if a later one would have fitted.
      while (next < events.size() && input.fits(events[next])) {
        input.apply(events[next], scale, ImGui::GetIO(), editor_input);
        ++next;
      }
      taken.push_back(next - first);
    }
    return taken;
  }

  ImGuiContext* context_;
  // Lives as long as the test, like the toolkit's io and editor_input, so each call of frames_for
  // starts from what the calls before it left behind.
  editor_host::ToolkitInput input;
  params::EditorInput editor_input;
};

TEST_F(ToolkitInputTest, AClickWithinOneFrameIsSpreadOverTwo) {
  const std::vector<WindowEvent> click = {PointerMoved{10, 20}, ButtonChanged{0, true, 10, 20},
                                          ButtonChanged{0, false, 10, 20}};
  // The move and the press share the first frame. The release waits for the second, or the toolkit
  // would see the button up in both frames and miss the click.
  EXPECT_EQ(frames_for(click), (std::vector<std::size_t>{2, 1}));
  // A move after a press waits too, so the press lands where it happened.
  const std::vector<WindowEvent> drag = {ButtonChanged{1, true, 10, 20}, PointerMoved{50, 60},
                                         ButtonChanged{1, false, 50, 60}};
  // The press is alone in its frame; the move and the release then fit together.
  EXPECT_EQ(frames_for(drag), (std::vector<std::size_t>{1, 2}));
  // Different buttons, keys and text share a frame; a key pressed twice does not.
  const std::vector<WindowEvent> typing = {KeyChanged{platform::Key::A, true, {}},
                                           CharacterTyped{U'a'},
                                           KeyChanged{platform::Key::A, false, {}},
                                           KeyChanged{platform::Key::Tab, true, {}},
                                           ButtonChanged{0, true, 1, 1},
                                           ButtonChanged{2, true, 1, 1}};
  // A going down and its character make the first frame. A going up has to wait, as that key
  // already changed there, and Tab and the two buttons join it in the second.
  EXPECT_EQ(frames_for(typing), (std::vector<std::size_t>{2, 4}));
  // Ctrl let go right after a turn of the wheel: the turn is seen with Ctrl held.
  const platform::Modifiers ctrl{true, false, false, false};
  const std::vector<WindowEvent> ctrl_wheel = {ModifiersChanged{ctrl}, WheelTurned{-1, 0},
                                               WheelTurned{-1, 0}, ModifiersChanged{{}},
                                               KeyChanged{platform::Key::Minus, true, ctrl}};
  // Ctrl and both turns of the wheel share the first frame, so turns do not hold each other back.
  // Letting go of Ctrl starts the second, which also takes the key.
  EXPECT_EQ(frames_for(ctrl_wheel), (std::vector<std::size_t>{3, 2}));
  // Ctrl let go before the key it went with, as xdotool plays a shortcut.
  const std::vector<WindowEvent> shortcut = {
      ModifiersChanged{ctrl}, KeyChanged{platform::Key::Minus, true, ctrl}, ModifiersChanged{{}},
      KeyChanged{platform::Key::Minus, false, {}}};
  // Letting go of Ctrl waits because Minus went down in the same frame; otherwise the toolkit
  // would see Minus without Ctrl and miss the shortcut. The release of Minus joins it in the
  // second frame.
  EXPECT_EQ(frames_for(shortcut), (std::vector<std::size_t>{2, 2}));
}

TEST_F(ToolkitInputTest, EventsSetTheToolkitsInputInLogicalPixels) {
  ImGuiIO& io = ImGui::GetIO();
  // Events carry physical pixels, which are divided by the scale: at 2, (300, 150) becomes (150,
  // 75).
  frames_for({PointerMoved{300, 150}, ButtonChanged{1, true, 300, 150}}, 2.0f);
  EXPECT_EQ(io.MousePos.x, 150.0f);
  EXPECT_EQ(io.MousePos.y, 75.0f);
  EXPECT_TRUE(io.MouseDown[1]);
  frames_for({WheelTurned{1, 0}, WheelTurned{1, 0}, WheelTurned{0.5f, -1}});
  // Turns add up: 1 + 1 + 0.5 gives 2.5. The sum can still be read here because no toolkit frame
  // runs in this fixture, and ending one would clear it.
  EXPECT_EQ(io.MouseWheel, 2.5f);
  EXPECT_EQ(io.MouseWheelH, -1.0f);
  // A key event brings modifiers of its own, and they replace the earlier ones: Alt is set by the
  // first event and is off again after the second, while Shift and Super come on.
  frames_for({ModifiersChanged{{true, false, true, false}},
              KeyChanged{platform::Key::Tab, true, {true, true, false, true}}});
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_TRUE(io.KeyShift);
  EXPECT_FALSE(io.KeyAlt);
  EXPECT_TRUE(io.KeySuper);
  EXPECT_TRUE(io.KeysDown[io.KeyMap[ImGuiKey_Tab]]);
  // Focus gone: no key may stay down.
  frames_for({FocusLost{}});
  EXPECT_FALSE(io.KeysDown[io.KeyMap[ImGuiKey_Tab]]);
  EXPECT_FALSE(io.KeyCtrl);
  frames_for({PointerLeft{}});
  // The toolkit takes -FLT_MAX as "no mouse", so nothing stays hovered once the pointer is
  // outside.
  EXPECT_EQ(io.MousePos.x, -FLT_MAX);
  EXPECT_EQ(io.MousePos.y, -FLT_MAX);
  // Texts and drops are collected in order in separate lists. A drop without a usable file still
  // gets its entry, as nullopt, so the editor can tell that something was dropped.
  frames_for({TextPasted{"one"}, FileDropped{std::filesystem::path("/tmp/x.wav")},
              FileDropped{std::nullopt}, TextPasted{"two"}});
  EXPECT_EQ(editor_input.pasted_texts, (std::vector<std::string>{"one", "two"}));
  ASSERT_EQ(editor_input.dropped_files.size(), 2u);
  EXPECT_EQ(editor_input.dropped_files[0], std::filesystem::path("/tmp/x.wav"));
  EXPECT_FALSE(editor_input.dropped_files[1].has_value());
}

TEST_F(ToolkitInputTest, EveryToolkitKeyHasASlotOfItsOwn) {
  const ImGuiIO& io = ImGui::GetIO();
  std::vector<int> slots(io.KeyMap, io.KeyMap + ImGuiKey_COUNT);
  // Above 0 rules out both -1, the toolkit's mark for an unmapped key, and slot 0.
  for (const int slot : slots) EXPECT_GT(slot, 0);
  // Sorting puts equal slots side by side, where adjacent_find sees them. Two keys on one slot
  // would go down and up together.
  std::sort(slots.begin(), slots.end());
  EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end());
}

TEST(SizeGrip, ADragFromTheCornerAsksForTheSizePlusTheTravel) {
  // At scale 1 the grip's corner is 16 x 16 pixels, starting at (824, 502) in this window. The
  // point (826, 505) is just 2 and 3 pixels into it, so above the diagonal; (836, 514) is 12 and
  // 12 in, so below it.
  editor_host::SizeGrip grip;
  const Size window{840, 518};
  // Beside the triangle (above its diagonal) and outside the corner: not the grip's.
  EXPECT_FALSE(grip.handle(ButtonChanged{0, true, 826, 505}, 1.0f, window));
  // The release of a press that was not the grip's is not the grip's either, so the editor gets
  // both halves of the click.
  EXPECT_FALSE(grip.handle(ButtonChanged{0, false, 826, 505}, 1.0f, window));
  // Inside the triangle, but with button 1: the drag needs button 0.
  EXPECT_FALSE(grip.handle(ButtonChanged{1, true, 838, 516}, 1.0f, window));
  EXPECT_FALSE(grip.take_request().has_value());

  EXPECT_TRUE(grip.handle(ButtonChanged{0, true, 836, 514}, 1.0f, window));
  EXPECT_TRUE(grip.dragging());
  // Moves are not claimed even during a drag, while the press and the release that frame it are.
  EXPECT_FALSE(grip.handle(PointerMoved{900.4f, 600}, 1.0f, window));
  // The travel is 64.4 by 86, so 840 + 64.4 gives 904 in whole pixels and 518 + 86 gives 604.
  EXPECT_EQ(grip.take_request(), (Size{904, 604}));
  // Once per change of the wanted size.
  EXPECT_FALSE(grip.take_request().has_value());
  // The window has grown by now, but the travel still counts from the size at the press: 840 + 64
  // is 904 again and nothing new is asked. Counted from the current size it would be 968, and the
  // window would run away from the pointer.
  grip.handle(PointerMoved{900, 600}, 1.0f, {904, 604});
  EXPECT_FALSE(grip.take_request().has_value());
  grip.handle(PointerMoved{-5000, -5000}, 1.0f, {904, 604});
  // A negative result stops at 0. The grip does not apply the editor's minimum; the host's own
  // size rules do that.
  EXPECT_EQ(grip.take_request(), (Size{0, 0}));
  EXPECT_TRUE(grip.handle(ButtonChanged{0, false, 700, 400}, 1.0f, window));
  EXPECT_FALSE(grip.dragging());
  // The release counts as a last move: 840 - 136 is 704 and 518 - 114 is 404.
  EXPECT_EQ(grip.take_request(), (Size{704, 404}));
  // Physical pixels at scale 2: the grip is 32 x 32 of them, the travel halves.
  EXPECT_FALSE(grip.handle(ButtonChanged{0, true, 1650, 1005}, 2.0f, window));
  EXPECT_TRUE(grip.handle(ButtonChanged{0, true, 1676, 1032}, 2.0f, window));
  grip.handle(PointerMoved{1776, 1132}, 2.0f, window);
  // 100 physical pixels each way are 50 logical ones, added to 840 and 518.
  EXPECT_EQ(grip.take_request(), (Size{890, 568}));
}

TEST(SizeGrip, ShowsTheDiagonalWhilePointedAtOrDragged) {
  editor_host::SizeGrip grip;
  const Size window{840, 518};
  const std::optional<platform::PointerShape> diagonal = platform::PointerShape::ResizeDiagonal;
  const std::optional<platform::PointerShape> none;
  struct Step {
    WindowEvent event;
    std::optional<platform::PointerShape> cursor;
  };
  // The steps run in order on one grip and build on each other: the press comes after the pointer
  // left, so it has to bring the diagonal back by itself.
  const Step steps[] = {
      {PointerMoved{400, 300}, none},
      {PointerMoved{836, 514}, diagonal},
      {PointerMoved{826, 505}, none},
      {PointerMoved{836, 514}, diagonal},
      {PointerLeft{}, none},
      {ButtonChanged{0, true, 836, 514}, diagonal},
      {PointerMoved{300, 200}, diagonal},  // the drag goes on away from the corner
      {ButtonChanged{0, false, 300, 200}, none},
  };
  for (const Step& step : steps) {
    grip.handle(step.event, 1.0f, window);
    EXPECT_EQ(grip.cursor(), step.cursor) << "step " << (&step - steps);
  }
}

// Frames of a toolkit context without a renderer, drawn into its background list.
class PresentedFrameTest : public ::testing::Test {
 protected:
  using Drawing = std::function<void(ImDrawList&)>;

  PresentedFrameTest() : context_(ImGui::CreateContext()) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Asking for the pixels builds the font atlas, which a renderer would otherwise do; NewFrame
    // refuses to run without it. The pixels themselves are not needed.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }
  ~PresentedFrameTest() override { ImGui::DestroyContext(context_); }

  // The result belongs to the toolkit and is overwritten by the next frame, so compare or keep it
  // before calling this again.
  const ImDrawData& frame(const Drawing& draw, ImVec2 size = {840, 518}, float scale = 1.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = size;
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    draw(*ImGui::GetBackgroundDrawList());
    ImGui::Render();
    return *ImGui::GetDrawData();
  }

  ImGuiContext* context_;
};

TEST_F(PresentedFrameTest, AFrameIsTheSameOnlyWhenItDrawsExactlyTheSame) {
  const auto drawing = [](ImU32 colour, float left, const char* text) {
    // Captures by value, since the drawing runs after this call has returned. The text is copied
    // as a pointer only, so it has to be a literal or something that lives as long.
    return [=](ImDrawList& list) {
      list.AddRectFilled(ImVec2(left, 10), ImVec2(100, 50), colour);
      list.AddText(ImVec2(10, 60), IM_COL32_WHITE, text);
    };
  };
  const ImU32 red = IM_COL32(200, 20, 20, 255);
  const Drawing base = drawing(red, 10.0f, "TUNE 0.50");
  editor_host::PresentedFrame presented;
  EXPECT_FALSE(presented.same_as(frame(base)));  // none kept yet
  presented.keep(frame(base));
  EXPECT_TRUE(presented.same_as(frame(base)));

  struct Case {
    const char* change;
    Drawing draw;
    ImVec2 size = {840, 518};
    float scale = 1.0f;
  };
  // Each case differs from base in one respect, as small as one step of blue or a quarter of a
  // pixel. Nothing is kept inside the loop, so every case is compared with base and not with the
  // case before it.
  const Case cases[] = {
      {"a colour", drawing(IM_COL32(200, 20, 21, 255), 10.0f, "TUNE 0.50")},
      {"a text", drawing(red, 10.0f, "TUNE 0.51")},
      {"a quarter pixel", drawing(red, 10.25f, "TUNE 0.50")},
      {"a clip rectangle",
       [&](ImDrawList& list) {
         list.PushClipRect(ImVec2(0, 0), ImVec2(400, 300));
         base(list);
         list.PopClipRect();
       }},
      {"one shape more",
       [&](ImDrawList& list) {
         base(list);
         list.AddRectFilled(ImVec2(0, 0), ImVec2(1, 1), red);
       }},
      {"nothing drawn", [](ImDrawList&) {}},
      {"the display size", base, {841, 518}},
      {"the scale", base, {840, 518}, 2.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(presented.same_as(frame(c.draw, c.size, c.scale))) << c.change;
  }
  // What is kept is the last frame kept.
  presented.keep(frame(cases[0].draw));
  EXPECT_TRUE(presented.same_as(frame(cases[0].draw)));
  EXPECT_FALSE(presented.same_as(frame(base)));
  // After this even an identical frame counts as new, which is how a lost picture gets drawn
  // again.
  presented.forget();
  EXPECT_FALSE(presented.same_as(frame(cases[0].draw)));

  // The same shapes from another texture.
  const auto from_texture = [&](std::intptr_t texture) {
    return [=](ImDrawList& list) {
      // The ids 7 and 8 are only compared; without a renderer nothing looks up a texture behind
      // them.
      list.PushTextureID(reinterpret_cast<ImTextureID>(texture));
      list.AddRectFilled(ImVec2(10, 10), ImVec2(100, 50), red);
      list.PopTextureID();
    };
  };
  presented.keep(frame(from_texture(7)));
  EXPECT_TRUE(presented.same_as(frame(from_texture(7))));
  EXPECT_FALSE(presented.same_as(frame(from_texture(8))));
}

class ClosedHost : public ::testing::Test {
 protected:
  TestEditor editor;
  params::DirectGestures gestures;
  // Declared after the editor and the gestures it is given, so it is destroyed before them. It is
  // never opened in these tests.
  editor_host::EditorHost host{editor, gestures, nullptr};
};

TEST_F(ClosedHost, SizesAreKeptWithinTheMinimumAndWhatAViewportTakes) {
  struct Case {
    float scale;
    Size asked, kept;
  };
  // The minimum of 760 x 480 is the same at each scale, while the maximum is 16384 physical pixels
  // a side: 8192 at scale 2 and 4096 at scale 4. Width and height are limited separately, so {759,
  // 2000} changes only its width.
  const Case cases[] = {
      {1.0f, {900, 600}, {900, 600}},       {1.0f, {0, 0}, {760, 480}},
      {1.0f, {759, 2000}, {760, 2000}},     {1.0f, {100000, 100000}, {16384, 16384}},
      {2.0f, {100000, 3000}, {8192, 3000}}, {4.0f, {100000, 100000}, {4096, 4096}},
      {4.0f, {0, 100000}, {760, 4096}},
  };
  for (const Case& c : cases) {
    // The scale goes first because the largest size depends on it.
    host.set_scale(c.scale);
    EXPECT_EQ(host.adjusted(c.asked), c.kept);
    host.set_size(c.asked);
    EXPECT_EQ(host.size(), c.kept);
    EXPECT_EQ(editor.size().get(), c.kept);
  }
  EXPECT_EQ(host.min_size(), (Size{760, 480}));
}

TEST_F(ClosedHost, NonsenseScalesKeepTheScaleAndOthersAreClamped) {
  struct Case {
    float asked, kept;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The cases run in order on one host. Zero comes twice to show that nonsense keeps the scale of
  // the moment: 1 at first, but 4 after 10 was clamped to it. A tiny positive scale such as 1e-30
  // is not nonsense and becomes 0.5.
  const Case cases[] = {{0.0f, 1.0f}, {nan, 1.0f},   {inf, 1.0f},  {-inf, 1.0f}, {-2.0f, 1.0f},
                        {1.5f, 1.5f}, {10.0f, 4.0f}, {0.0f, 4.0f}, {0.2f, 0.5f}, {1e-30f, 0.5f}};
  for (const Case& c : cases) {
    host.set_scale(c.asked);
    EXPECT_EQ(host.scale(), c.kept) << c.asked;
  }
  EXPECT_FALSE(host.is_open());
  EXPECT_EQ(host.connection_fd(), -1);
  // Ticking and closing a host that was never opened must do no harm and draw no frame.
  host.tick();
  host.close();
  EXPECT_TRUE(editor.frames.empty());
}

}  // namespace
}  // namespace zelvo::test
