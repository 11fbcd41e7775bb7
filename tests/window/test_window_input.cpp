// Input into the editor's window from a real X server: the pointer, buttons,
// wheel and keys (sent with xdotool), the size grip, paste and drops.

#include <algorithm>
#include <cfloat>
#include <functional>
#include <optional>

#include "window/window_fixture.h"
#include "window/x_clients.h"

#include <X11/extensions/Xfixes.h>

namespace zelvo::test {
namespace {

using Size = params::EditorSize::Size;

// Adds two waits to WindowTest. Both note how many frames the editor has recorded, pump the
// window, and search only the frames added since, so a state that an earlier frame showed cannot
// satisfy them. They return what pump_until reports.
class WindowInput : public WindowTest {
 protected:
  // Until a frame drawn from now on shows `seen`.
  bool frame_shows(const std::function<bool(const FrameSeen&)>& seen) {
    // Kept as an index, not an iterator: the vector grows while the window is pumped, and a
    // reallocation would leave an iterator dangling.
    const std::size_t from = editor.frames.size();
    return pump_until(window, [&] {
      return std::any_of(editor.frames.begin() + static_cast<std::ptrdiff_t>(from),
                         editor.frames.end(), seen);
    });
  }
  bool xdotool_then_frame(const std::vector<std::string>& arguments,
                          const std::function<bool(const FrameSeen&)>& seen) {
    // Counted before the input is sent, so the frames that show its effect all lie in the range
    // searched. This matters for a click, which is set in one frame only.
    const std::size_t from = editor.frames.size();
    if (!xdotool(arguments)) return false;
    return pump_until(window, [&] {
      return std::any_of(editor.frames.begin() + static_cast<std::ptrdiff_t>(from),
                         editor.frames.end(), seen);
    });
  }
};

// At scale 2 the screen's pixels are twice the logical ones, so a coordinate passed on without
// dividing shows up as a wrong pointer.
TEST_F(WindowInput, PointerButtonsWheelAndKeysReachTheToolkitInLogicalPixels) {
  // The pointer is parked away from the window before it opens, so the first frame has none. ImGui
  // marks that with -FLT_MAX.
  ASSERT_TRUE(xdotool({"mousemove", "1890", "1050"}));
  ASSERT_TRUE(open(2.0f));
  ASSERT_TRUE(draw_frames(1));
  EXPECT_EQ(editor.frames.back().pointer.x, -FLT_MAX);

  // 400 / 2 = 200 and 300 / 2 = 150.
  EXPECT_TRUE(xdotool_then_frame({"mousemove", "400", "300"}, [](const FrameSeen& f) {
    return f.pointer.x == 200.0f && f.pointer.y == 150.0f;
  }));
  // A click far shorter than a frame still shows as a press and then a release.
  const std::size_t before_click = editor.frames.size();
  EXPECT_TRUE(xdotool_then_frame({"click", "1"}, [](const FrameSeen& f) { return f.clicked[0]; }));
  // One more frame, so that the release has been drawn before the button's state is read.
  ASSERT_TRUE(draw_frames(1));
  EXPECT_FALSE(editor.frames.back().down[0]);
  // Counted from before the click: the press must show in exactly one frame, neither lost nor
  // repeated in the frame after.
  EXPECT_EQ(std::count_if(editor.frames.begin() + static_cast<std::ptrdiff_t>(before_click),
                          editor.frames.end(), [](const FrameSeen& f) { return f.clicked[0]; }),
            1);
  // X numbers the middle button 2 and the right one 3, while ImGui has right at index 1 and middle
  // at 2, so the two cross over here.
  EXPECT_TRUE(xdotool_then_frame({"click", "3"}, [](const FrameSeen& f) { return f.clicked[1]; }));
  EXPECT_TRUE(xdotool_then_frame({"click", "2"}, [](const FrameSeen& f) { return f.clicked[2]; }));

  struct Wheel {
    const char* button;
    float vertical, horizontal;
  };
  // X reports wheel steps as presses of buttons 4 to 7: up, down, left and right. ImGui counts up
  // and left as positive, hence +1 for 4 and 6 and -1 for 5 and 7.
  for (const Wheel& w :
       {Wheel{"4", 1, 0}, Wheel{"5", -1, 0}, Wheel{"6", 0, 1}, Wheel{"7", 0, -1}}) {
    EXPECT_TRUE(xdotool_then_frame({"click", w.button},
                                   [&](const FrameSeen& f) {
                                     // Both axes are compared, so a vertical step that also moved
                                     // the horizontal wheel would fail.
                                     return f.wheel == w.vertical &&
                                            f.wheel_horizontal == w.horizontal;
                                   }))
        << "button " << w.button;
  }

  EXPECT_TRUE(xdotool_then_frame({"key", "Tab"}, [](const FrameSeen& f) { return f.tab_pressed; }));
  // The zoom's keys, on the main keys and the keypad; "=" is where "+" is without Shift.
  for (const char* plus : {"ctrl+plus", "ctrl+equal", "ctrl+KP_Add"}) {
    EXPECT_TRUE(xdotool_then_frame({"key", plus}, [](const FrameSeen& f) {
      return f.plus_pressed;
    })) << plus;
  }
  for (const char* minus : {"ctrl+minus", "ctrl+KP_Subtract"}) {
    EXPECT_TRUE(xdotool_then_frame({"key", minus}, [](const FrameSeen& f) {
      return f.minus_pressed;
    })) << minus;
  }
  // Ctrl stays held in the server until the keyup that follows. Left down, it would turn the text
  // typed next into shortcuts.
  EXPECT_TRUE(xdotool_then_frame({"keydown", "ctrl"}, [](const FrameSeen& f) { return f.ctrl; }));
  EXPECT_TRUE(xdotool_then_frame({"keyup", "ctrl"}, [](const FrameSeen& f) { return !f.ctrl; }));
  EXPECT_TRUE(xdotool({"type", "ab1 Z"}));
  // The whole string is compared, so this also shows that the Tab and the zoom keys pressed before
  // left no characters in the text.
  EXPECT_TRUE(pump_until(window, [&] { return editor.typed == U"ab1 Z"; }));

  // Out of the window (still over the host's parent): no pointer.
  EXPECT_TRUE(xdotool_then_frame({"mousemove", "1800", "1050"},
                                 [](const FrameSeen& f) { return f.pointer.x == -FLT_MAX; }));
}

// One drag of the size grip. `asked` is the size the host must be asked for, `kept` the one the
// window must have afterwards; they differ when the host refuses.
struct GripCase {
  const char* name;
  bool grant;
  int to_x, to_y;  // where the drag from the grip ends, on the screen
  Size asked, kept;
};

// GoogleTest finds this through the type's namespace and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const GripCase& c, std::ostream* os) { *os << c.name; }

class SizeGripDrag : public WindowInput, public ::testing::WithParamInterface<GripCase> {};

TEST_P(SizeGripDrag, AsksTheHostAndRecordsTheGrantedSize) {
  const GripCase& c = GetParam();
  grant = c.grant;
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  // The window is 840 x 518; the grip's triangle ends in its bottom-right pixel.
  ASSERT_TRUE(xdotool({"mousemove", "836", "514", "mousedown", "1", "mousemove",
                       std::to_string(c.to_x), std::to_string(c.to_y), "mouseup", "1"}));
  // xdotool only puts the events on the server; the request comes once the window is pumped and
  // reads them.
  ASSERT_TRUE(pump_until(window, [&] { return !requests.empty(); }));
  ASSERT_TRUE(draw_frames(2));
  // The last request is the one that counts, as a drag may ask for sizes on its way.
  EXPECT_EQ(requests.back(), c.asked);
  EXPECT_EQ(editor.size().get(), c.kept);
  // The X window itself is measured as well, so a recorded size that never reached the server
  // would fail.
  EXPECT_EQ(host.size_of(child()), c.kept);
  EXPECT_EQ(editor.size().pending_request.load(), 0u);
  // The press on the grip is the grip's, not the editor's.
  for (const FrameSeen& frame : editor.frames) EXPECT_FALSE(frame.down[0]);
}

// The size follows the pointer's travel from 836, 514. To 900, 580 that is 64 and 66, so 840 + 64
// = 904 and 518 + 66 = 584. To 200, 200 it would be 204 x 204, which is raised to the minimum of
// 760 x 480 before the host is asked.
INSTANTIATE_TEST_SUITE_P(
    Drags, SizeGripDrag,
    ::testing::Values(GripCase{"Granted", true, 900, 580, {904, 584}, {904, 584}},
                      GripCase{"BelowTheMinimum", true, 200, 200, {760, 480}, {760, 480}},
                      GripCase{"Refused", false, 900, 580, {904, 584}, {840, 518}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The press is 14 and 13 pixels from the window's right and bottom edges, where the one that
// catches the grip in SizeGripDrag is 4 and 4 from them.
TEST_F(WindowInput, APressBesideTheGripIsTheEditorsAndResizesNothing) {
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  // Inside the grip's square but above its diagonal.
  ASSERT_TRUE(xdotool({"mousemove", "826", "505", "mousedown", "1", "mousemove", "900", "580"}));
  // The button is still held, so frames drawn after xdotool has returned show it too. The mouseup
  // must therefore come after this wait.
  EXPECT_TRUE(frame_shows([](const FrameSeen& f) { return f.down[0]; }));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(draw_frames(2));
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(editor.size().get(), (Size{840, 518}));
}

// The pointer's image as the X server shows it, and how far its opaque pixels
// reach across and down.
struct ShownCursor {
  // One element per pixel, row by row. XFixes hands out unsigned longs, with the 32-bit ARGB value
  // in the low bits even where a long has 64.
  std::vector<unsigned long> argb;
  int opaque_width = 0, opaque_height = 0;
};

// Without an image from the server, `argb` stays empty, which callers can test for.
ShownCursor shown_cursor(Display* display) {
  ShownCursor shown;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return shown;
  // Copied, because the image is freed before the function returns.
  shown.argb.assign(image->pixels, image->pixels + image->width * image->height);
  // The bounds start inside out, so the first opaque pixel sets all four. If there is none, the
  // extents come out negative: a width of 24 gives -1 - 24 + 1 = -24.
  int left = image->width, right = -1, top = image->height, bottom = -1;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // The top byte is alpha. Pixels less than about half opaque, such as a soft shadow, are left
      // out so they do not widen the shape.
      if ((shown.argb[static_cast<std::size_t>(y * image->width + x)] >> 24) < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // Both bounds are inclusive, hence the 1: columns 3 to 10 are 8 wide.
  shown.opaque_width = right - left + 1;
  shown.opaque_height = bottom - top + 1;
  XFree(image);
  return shown;
}

TEST_F(WindowInput, ThePointerTakesTheShapesTheEditorAndTheGripAskFor) {
  ASSERT_TRUE(xdotool({"mousemove", "400", "300"}));
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(2));
  Display* display = host.display();
  const ShownCursor arrow = shown_cursor(display);
  ASSERT_FALSE(arrow.argb.empty());
  // Shapes are told apart by their proportions, not their pixels, as the image depends on the
  // cursor theme: an arrow is taller than wide, a sideways resize cursor wider than tall.
  EXPECT_GT(arrow.opaque_height, arrow.opaque_width);

  editor.cursor = ImGuiMouseCursor_ResizeEW;
  ASSERT_TRUE(pump_until(window, [&] { return shown_cursor(display).argb != arrow.argb; }));
  const ShownCursor sideways = shown_cursor(display);
  EXPECT_GT(sideways.opaque_width, sideways.opaque_height);

  // Over the grip its own shape wins over the editor's.
  ASSERT_TRUE(xdotool({"mousemove", "836", "514"}));
  // It must differ from both earlier images; differing from the sideways one alone would also hold
  // if the pointer had fallen back to the arrow.
  ASSERT_TRUE(pump_until(window, [&] {
    const ShownCursor now = shown_cursor(display);
    return now.argb != sideways.argb && now.argb != arrow.argb;
  }));

  editor.cursor = ImGuiMouseCursor_Arrow;
  ASSERT_TRUE(xdotool({"mousemove", "400", "300"}));
  // The very image of the start must return, so the grip's shape does not stick once the pointer
  // has left it.
  EXPECT_TRUE(pump_until(window, [&] { return shown_cursor(display).argb == arrow.argb; }));
}

struct PasteCase {
  const char* name;
  std::string clipboard;
  ClipboardOwner::Offer offer;
  const char* shortcut;
  std::optional<std::string> pasted;  // nothing: no paste arrives
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class Paste : public WindowInput, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(Paste, TheShortcutDeliversTheClipboardsTextOrNothing) {
  const PasteCase& c = GetParam();
  ClipboardOwner owner(c.clipboard, c.offer);
  // The clipboard's owner lives in this same thread and answers only when served, so the waits
  // below run this alongside the window.
  const auto serve = [&] { owner.serve(); };
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  // The click gives the window the keyboard (once it has been seen); then the keys.
  ASSERT_TRUE(xdotool_then_frame({"mousemove", "400", "300", "click", "1"},
                                 [](const FrameSeen& f) { return f.clicked[0]; }));
  ASSERT_TRUE(xdotool({"key", c.shortcut}));
  if (c.pasted) {
    ASSERT_TRUE(pump_until(
        window, [&] { return !editor.pasted.empty(); }, std::chrono::seconds(10), serve));
    ASSERT_EQ(editor.pasted.size(), 1u);
    // Sizes first, then a plain comparison: EXPECT_EQ on the strings would print up to 300000
    // characters on a failure.
    EXPECT_EQ(editor.pasted.front().size(), c.pasted->size());
    EXPECT_TRUE(editor.pasted.front() == *c.pasted);
    // The owner's targets are asked for first.
    EXPECT_EQ(owner.targets_asked().front(), "TARGETS");
  } else {
    // An absent paste cannot be waited for. The owner must first have been asked, or the test
    // would also pass if the shortcut never arrived; then half a second is left for a paste that
    // should not come.
    ASSERT_TRUE(pump_until(
        window, [&] { return owner.requests() >= 1; }, std::chrono::seconds(5), serve));
    pump_for(window, std::chrono::milliseconds(500), serve);
    EXPECT_TRUE(editor.pasted.empty());
  }
  // The window lives on and pastes again.
  EXPECT_TRUE(window.is_open());
}

// More than the 262140 bytes a core X request can carry, yet it must arrive whole.
const std::string kLongText(300000, 'x');
// 2 << 20 is 2097152 bytes, which must bring no paste at all. The limit lies somewhere between
// these two lengths.
const std::string kTooLong(std::size_t{2} << 20, 'y');

// In Latin1Only the single byte e9 must arrive as its UTF-8 form, c3 a9. Binary gives its length
// of 5 explicitly, since a string built from the bare literal would end at the zero byte after
// "ab".
INSTANTIATE_TEST_SUITE_P(
    Clipboards, Paste,
    ::testing::Values(
        PasteCase{
            "Utf8", "\"/tmp/some file.wav\" ", {true, true}, "ctrl+v", "\"/tmp/some file.wav\" "},
        PasteCase{"ShiftInsert", "/tmp/x.wav", {true, true}, "shift+Insert", "/tmp/x.wav"},
        PasteCase{"Latin1Only", "caf\xe9", {false, true}, "ctrl+v", "caf\xc3\xa9"},
        PasteCase{"LongInPieces", kLongText, {true, true}, "ctrl+v", kLongText},
        PasteCase{"Binary", std::string("ab\0cd", 5), {true, true}, "ctrl+v", std::nullopt},
        PasteCase{"InvalidUtf8", "\xff\xfe", {true, false}, "ctrl+v", std::nullopt},
        PasteCase{"TooLong", kTooLong, {true, true}, "ctrl+v", std::nullopt},
        PasteCase{"NoText", "x", {false, false}, "ctrl+v", std::nullopt},
        // A file manager's copied files come before its text.
        PasteCase{"GnomeCopiedFiles",
                  "/tmp/as text.wav",
                  {true, true, "copy\nfile:///tmp/a%20b.wav"},
                  "ctrl+v",
                  "copy\nfile:///tmp/a%20b.wav"},
        PasteCase{"GnomeCopiedFilesOnly",
                  "",
                  {false, false, "cut\nfile:///tmp/x.wav\nfile:///tmp/y.wav"},
                  "ctrl+v",
                  "cut\nfile:///tmp/x.wav\nfile:///tmp/y.wav"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct DropCase {
  const char* name;
  std::vector<std::string> types;
  std::string data;
  // Decided by the offered types alone, before any data is fetched; `finished` depends on the data
  // too, so NoLocalFile is accepted and still not finished.
  bool accepted;  // the target takes the drag
  bool finished;  // and reports the drop done
  // Two levels: an empty outer optional means the editor hears of no drop, an empty inner one that
  // it hears of a drop without a local file.
  std::optional<std::optional<std::filesystem::path>> dropped;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drop : public WindowInput, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Drop, TakesTheFirstLocalFileOfAUriListAndRefusesOtherTypes) {
  const DropCase& c = GetParam();
  XdndSource source(c.types, c.data);
  const auto serve = [&] { source.serve(); };
  ASSERT_TRUE(open());
  ASSERT_TRUE(draw_frames(1));
  ASSERT_NE(child(), 0u);
  EXPECT_EQ(xdnd_version_of(host.display(), child()), 5);

  source.enter(child(), 400, 300);
  ASSERT_TRUE(pump_until(
      window, [&] { return source.status_accepts.has_value(); }, std::chrono::seconds(5), serve));
  EXPECT_EQ(*source.status_accepts, c.accepted);
  // A refusal must name no action, which is 0.
  EXPECT_EQ(source.status_action, c.accepted ? static_cast<long>(source.copy_action()) : 0);
  // Dropped even after a refusal: the source must still get its finished message, or it would wait
  // for one.
  source.drop();
  ASSERT_TRUE(pump_until(
      window, [&] { return source.finished_accepted.has_value(); }, std::chrono::seconds(5),
      serve));
  EXPECT_EQ(*source.finished_accepted, c.finished);
  EXPECT_EQ(source.finished_action, c.finished ? static_cast<long>(source.copy_action()) : 0);
  ASSERT_TRUE(draw_frames(2));
  // The data is fetched once for an accepted drag and not at all for a refused one.
  EXPECT_EQ(source.data_requests, c.accepted ? 1 : 0);
  if (c.dropped) {
    ASSERT_EQ(editor.dropped.size(), 1u);
    EXPECT_EQ(editor.dropped.front(), *c.dropped);
  } else {
    EXPECT_TRUE(editor.dropped.empty());
  }
}

// In the first case %20 becomes a space and %C3%A9 the two bytes of one UTF-8 letter, and the
// second file is ignored. NoLocalFile spells out an empty inner optional, because std::nullopt
// would make the outer one empty and mean no drop at all.
INSTANTIATE_TEST_SUITE_P(
    Sources, Drop,
    ::testing::Values(DropCase{"FirstFileOfTwo",
                               {"text/uri-list"},
                               "file:///tmp/a%20b%C3%A9.wav\r\nfile:///tmp/c.wav\r\n",
                               true,
                               true,
                               std::filesystem::path("/tmp/a b\xc3\xa9.wav")},
                      DropCase{"LocalhostAfterAComment",
                               {"text/uri-list"},
                               "# from a file manager\r\nfile://localhost/tmp/d.wav\r\n",
                               true,
                               true,
                               std::filesystem::path("/tmp/d.wav")},
                      DropCase{"UriListAmongManyTypes",
                               {"text/plain", "UTF8_STRING", "text/x-moz-url", "text/uri-list"},
                               "file:///tmp/e.wav",
                               true,
                               true,
                               std::filesystem::path("/tmp/e.wav")},
                      DropCase{"NoLocalFile",
                               {"text/uri-list"},
                               "https://example.com/x.wav\r\n",
                               true,
                               false,
                               std::optional<std::filesystem::path>()},
                      DropCase{
                          "PlainText", {"text/plain"}, "/tmp/f.wav", false, false, std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(WindowInput, TwoWindowsShareOneConnectionAndEachTakesOnlyItsOwnInput) {
  TestEditor other_editor;
  editor_host::EditorHost other(other_editor, gestures, [](Size) { return false; });
  const Window other_parent = host.make_parent(960, 0, 900, 600);
  ASSERT_TRUE(open());
  ASSERT_TRUE(other.open(other_parent, 1.0f));
  EXPECT_GE(window.connection_fd(), 0);
  // Equal descriptors show that the connection is shared, so a tick of either window can read
  // events meant for the other.
  EXPECT_EQ(other.connection_fd(), window.connection_fd());
  const auto tick_this = [&] { window.tick(); };

  // Keys typed here while only the other window is ticked wait for this one's tick.
  ASSERT_TRUE(xdotool_then_frame({"mousemove", "400", "300", "click", "1"},
                                 [](const FrameSeen& f) { return f.clicked[0]; }));
  ASSERT_TRUE(xdotool({"type", "ab"}));
  // Only the other window is ticked here, so this one's keys must be neither delivered to the
  // wrong editor nor thrown away.
  pump_for(other, std::chrono::milliseconds(200));
  EXPECT_TRUE(other_editor.typed.empty());
  EXPECT_TRUE(pump_until(window, [&] { return editor.typed == U"ab"; }));

  // A paste into the other window, whose owner's answer may come to either tick.
  ClipboardOwner owner("/tmp/x.wav", {true, true});
  // The other parent starts at x = 960, so 1360 is 400 pixels into it. The click also moves the
  // keyboard there.
  ASSERT_TRUE(xdotool({"mousemove", "1360", "300", "click", "1"}));
  ASSERT_TRUE(pump_until(other, [&] {
    // All its frames can be searched, as nothing has clicked in the other window before.
    return std::any_of(other_editor.frames.begin(), other_editor.frames.end(),
                       [](const FrameSeen& f) { return f.clicked[0]; });
  }));
  ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
  EXPECT_TRUE(pump_until(
      other, [&] { return !other_editor.pasted.empty(); }, std::chrono::seconds(5),
      [&] {
        tick_this();
        owner.serve();
      }));
  EXPECT_EQ(other_editor.pasted, std::vector<std::string>{"/tmp/x.wav"});
  EXPECT_TRUE(editor.pasted.empty());

  // A drop here, with the other window ticked first each time.
  XdndSource source({"text/uri-list"}, "file:///tmp/d.wav\r\n");
  const auto serve = [&] {
    tick_this();
    source.serve();
  };
  source.enter(child(), 400, 300);
  ASSERT_TRUE(pump_until(
      other, [&] { return source.status_accepts.has_value(); }, std::chrono::seconds(5), serve));
  source.drop();
  EXPECT_TRUE(pump_until(
      other, [&] { return !editor.dropped.empty(); }, std::chrono::seconds(5), serve));
  EXPECT_EQ(editor.dropped.front(), std::filesystem::path("/tmp/d.wav"));
  EXPECT_TRUE(other_editor.dropped.empty());

  // Closing this window leaves the other one its connection and its input.
  const int fd = other.connection_fd();
  window.close();
  EXPECT_EQ(other.connection_fd(), fd);
  // No new click is needed: the other window has had the keyboard since the click before the
  // paste.
  ASSERT_TRUE(xdotool({"type", "c"}));
  // Exactly "c": neither the "ab" typed into this window nor the v of the paste shortcut may have
  // ended up in the other's text.
  EXPECT_TRUE(pump_until(other, [&] { return other_editor.typed == U"c"; }));
}

}  // namespace
}  // namespace zelvo::test
