// The editor as the formats offer it: CLAP's gui with the host's timers, VST3's
// view with its frame's run loop. These instances are made in-process, where the
// window host is the display-free one of fake_editor_host.h, so that what the
// wrappers do with a window (open it in the host's parent, time its frames, size
// it, close it) shows without an X server.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "hosts/clap_host.h"
#include "hosts/fake_editor_host.h"
#include "hosts/in_process.h"
#include "hosts/vst3_host.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace zelvo::test {
namespace {

// The fake window host opens nothing on a real display, so no window with this id has to exist. It
// must not be zero, as a zero parent is refused.
constexpr std::uintptr_t kParent = 0x2a00001;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Size = std::pair<std::uint32_t, std::uint32_t>;

clap_window_t x11_window(std::uintptr_t id) {
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.uptr = id;
  return window;
}

// The fake window state is shared by the whole process. It is reset before a test so that counts
// start at zero, and after it so that a refusal or a destroyed parent set here cannot reach the
// next test.
class EditorFormats : public ::testing::Test {
 protected:
  void SetUp() override { reset_fake_windows(); }
  void TearDown() override { reset_fake_windows(); }
};

// ---- CLAP

class ClapEditor : public EditorFormats {
 protected:
  // The plug-in is built directly in the caller's variable, so this needs neither a copy nor a
  // move of ClapPlugin. The default offers describe a host with timers, file descriptor support
  // and gui.
  static ClapPlugin make(ClapHostOffers offers = {}) {
    return ClapPlugin(kClapId, in_process_clap_factory(), offers);
  }

  // create and set_parent as a host opens its editor.
  static bool open(ClapPlugin& plugin, double scale = 1.0) {
    // The steps follow CLAP's order: create, then the scale, then the parent. The window opens in
    // set_parent, so a scale given earlier is in force from the first frame. A false result may
    // come from any step but the scale, whose answer is not looked at.
    const clap_plugin_gui_t* gui = plugin.gui();
    if (gui == nullptr || !gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false)) return false;
    gui->set_scale(plugin.raw(), scale);
    const clap_window_t parent = x11_window(kParent);
    return gui->set_parent(plugin.raw(), &parent);
  }

  // Returns the size in physical pixels; if the plug-in refuses, the test is marked failed and the
  // size stays 0 by 0.
  static Size gui_size(const ClapPlugin& plugin) {
    Size size{0, 0};
    EXPECT_TRUE(plugin.gui()->get_size(plugin.raw(), &size.first, &size.second));
    return size;
  }
};

TEST_F(ClapEditor, OfferedToEveryHostAndCreatedForOneWithTimers) {
  struct Case {
    const char* host;
    ClapHostOffers offers;
    bool created;
  };
  const Case cases[] = {
      {"a host with timers", {}, true},
      {"a host with timers alone", {.posix_fd_support = false, .gui = false}, true},
      {"a host without timers", {.timer_support = false}, false},
      {"a scanner's bare host", kBareHost, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ClapPlugin plugin = make(c.offers);
    const clap_plugin_gui_t* gui = plugin.gui();
    ASSERT_NE(gui, nullptr);
    const clap_plugin_t* raw = plugin.raw();
    // The plug-in's side of timers and descriptors is there whatever the host offers, even for the
    // bare host.
    EXPECT_NE(plugin.extension<void>(CLAP_EXT_TIMER_SUPPORT), nullptr);
    EXPECT_NE(plugin.extension<void>(CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
    EXPECT_TRUE(gui->is_api_supported(raw, CLAP_WINDOW_API_X11, false));
    // Embedded X11 only.
    EXPECT_FALSE(gui->is_api_supported(raw, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(raw, CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE(gui->is_api_supported(raw, nullptr, false));
    EXPECT_FALSE(gui->create(raw, CLAP_WINDOW_API_X11, true));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(raw, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    // Whether frames can be driven is decided here; a refused create leaves
    // nothing to open, and a later one is refused alike.
    EXPECT_EQ(gui->create(raw, CLAP_WINDOW_API_X11, false), c.created);
    const clap_window_t parent = x11_window(kParent);
    EXPECT_EQ(gui->set_parent(raw, &parent), c.created);
    EXPECT_EQ(gui->show(raw), c.created);
    gui->destroy(raw);
    EXPECT_EQ(gui->create(raw, CLAP_WINDOW_API_X11, false), c.created);
    gui->destroy(raw);
  }
  // The two cases with timers each open one window in set_parent. The second create in each case
  // is destroyed without a parent and so opens none, which leaves two opens and two closes over
  // all four cases.
  EXPECT_EQ(fake_windows().opens, 2);
  EXPECT_EQ(fake_windows().closes, 2);
}

TEST_F(ClapEditor, OpensInTheParentWithAFrameTimerAndTheConnectionWatched) {
  ClapPlugin plugin = make();
  ASSERT_TRUE(open(plugin));
  EXPECT_EQ(fake_windows().opens, 1);
  EXPECT_EQ(fake_windows().parent, kParent);
  ASSERT_EQ(plugin.host().timers().size(), 1u);
  // 16 ms between timers is about 62 frames a second.
  EXPECT_EQ(plugin.host().timers()[0].period_ms, 16u);
  ASSERT_EQ(plugin.host().fds().size(), 1u);
  // The plug-in must register the very descriptor that the fake window reports, and for reading
  // only.
  EXPECT_EQ(plugin.host().fds()[0].fd, fake_windows().fd);
  EXPECT_EQ(plugin.host().fds()[0].flags, static_cast<clap_posix_fd_flags_t>(CLAP_POSIX_FD_READ));

  // Every timer is a frame, given the instance's own gestures to the host.
  for (int i = 0; i < 3; ++i) plugin.run_timers();
  EXPECT_EQ(fake_windows().ticks, 3);
  EXPECT_EQ(fake_windows().gestures, &core_of(plugin).gestures());
  // On the screen from show to hide only, as CLAP has it.
  EXPECT_FALSE(fake_windows().visible);
  EXPECT_TRUE(plugin.gui()->show(plugin.raw()));
  EXPECT_TRUE(fake_windows().visible);
  EXPECT_TRUE(plugin.gui()->hide(plugin.raw()));
  EXPECT_FALSE(fake_windows().visible);

  plugin.gui()->destroy(plugin.raw());
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(plugin.host().timers().empty());
  EXPECT_TRUE(plugin.host().fds().empty());
  // With the timer unregistered there is nothing to run, so the count stays at the three ticks
  // from before.
  plugin.run_timers();
  EXPECT_EQ(fake_windows().ticks, 3);
}

TEST_F(ClapEditor, AReadableConnectionIsAFrame) {
  ClapPlugin plugin = make();
  ASSERT_TRUE(open(plugin));
  // Nothing has been written yet, so the descriptor is not readable and no frame may be drawn.
  plugin.run_fds();
  EXPECT_EQ(fake_windows().ticks, 0);
  // input_fd feeds the descriptor the plug-in watches: one byte written here makes that one
  // readable, as an event from the X server would. The timers are not run in this test, so the
  // tick can come only from the descriptor.
  ASSERT_EQ(::write(fake_windows().input_fd, "x", 1), 1);
  plugin.run_fds();
  EXPECT_EQ(fake_windows().ticks, 1);
}

TEST_F(ClapEditor, WorksWithTimersAlone) {
  ClapPlugin plugin = make({.posix_fd_support = false, .gui = false});
  ASSERT_TRUE(open(plugin));
  EXPECT_EQ(plugin.host().timers().size(), 1u);
  EXPECT_TRUE(plugin.host().fds().empty());
  // A grip drag cannot ask a host that has no gui extension.
  fake_windows().grip_drag = params::EditorSize::Size{900, 600};
  plugin.run_timers();
  EXPECT_EQ(fake_windows().grip_granted, false);
  // Still the default size: a drag that was not granted must not leave the editor at 900 by 600.
  EXPECT_EQ(gui_size(plugin), Size(840, 518));
}

TEST_F(ClapEditor, SizesArePhysicalPixelsClampedToTheMinimumAndASaneMaximum) {
  struct Case {
    double scale;
    Size asked;
    Size adjusted;
    float zoom = 1.0f;  // the editor's, on the host's scale
  };
  // The scale times the zoom turns logical units into pixels. The minimum of 760 by 480 units
  // grows with both: at scale 2 and zoom 1.5 it is 2280 by 1440 pixels. The maximum of 16384 is in
  // pixels and does not grow. In between, sizes snap to whole units: at scale 2, 1999 pixels are
  // 999.5 units, which round to 1000 and give 2000 pixels.
  const Case cases[] = {
      {1.0, {100, 100}, {760, 480}},
      {1.0, {1000, 600}, {1000, 600}},
      {1.0, {0, 0}, {760, 480}},
      {1.0, {100000, 700}, {16384, 700}},
      {1.0, {4294967295u, 4294967295u}, {16384, 16384}},
      {2.0, {100, 100}, {1520, 960}},
      {2.0, {1999, 1201}, {2000, 1202}},
      {1.25, {950, 600}, {950, 600}},
      {1.25, {949, 599}, {950, 600}},
      {2.0, {100, 100}, {2280, 1440}, 1.5f},
      {1.0, {100000, 700}, {16384, 960}, 2.0f},
      {4.0, {0, 4294967295u}, {3040, 16384}},
      {0.5, {4294967295u, 0}, {16384, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << ": " << c.asked.first << "x" << c.asked.second);
    ClapPlugin plugin = make();
    // The zoom belongs to the editor and is set before create, so the gui has to pick up a value
    // that was there first.
    core_of(plugin).editor().size().set_zoom(c.zoom);
    const clap_plugin_gui_t* gui = plugin.gui();
    ASSERT_TRUE(gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->set_scale(plugin.raw(), c.scale));
    Size size = c.asked;
    // Works on the numbers alone and writes the result back into them; the editor takes a size
    // only in set_size below.
    ASSERT_TRUE(gui->adjust_size(plugin.raw(), &size.first, &size.second));
    EXPECT_EQ(size, c.adjusted);
    // set_size takes the adjusted size, and says whether it was the one asked for.
    EXPECT_EQ(gui->set_size(plugin.raw(), c.asked.first, c.asked.second), c.asked == c.adjusted);
    EXPECT_EQ(gui_size(plugin), c.adjusted);
    const params::EditorSize::Size logical = core_of(plugin).editor().size().get();
    // Back from pixels to logical units: 2280 pixels at scale 2 and zoom 1.5 are 2280 / 3 = 760.
    const auto units = [&](std::uint32_t pixels) {
      return static_cast<std::uint32_t>(std::lround(pixels / (c.scale * c.zoom)));
    };
    EXPECT_EQ(logical.width, units(c.adjusted.first));
    EXPECT_EQ(logical.height, units(c.adjusted.second));
  }
}

TEST_F(ClapEditor, ScalesOutsideTheWindowsRangeAreRefusedAndKeepTheScale) {
  ClapPlugin plugin = make();
  const clap_plugin_gui_t* gui = plugin.gui();
  EXPECT_FALSE(gui->set_scale(plugin.raw(), 2.0));  // before create: nothing to scale
  ASSERT_TRUE(gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false));
  // Gives the refused scales below something to preserve: 840 by 518 times 1.5 is 1260 by 777.
  ASSERT_TRUE(gui->set_scale(plugin.raw(), 1.5));
  // Only what the window draws at is taken, so that true means applied as asked.
  for (double scale :
       {0.0, -1.0, kNan, kInfinity, -kInfinity, 1e-300, 0.25, 0.4999, 4.0001, 10.0, 1e300}) {
    // The list has values just outside the bounds of 0.5 and 4 as well as far ones. NaN is there
    // because every ordered comparison with it is false, so a check that only asks whether the
    // scale is too small or too large would let it pass.
    EXPECT_FALSE(gui->set_scale(plugin.raw(), scale)) << scale;
    EXPECT_EQ(gui_size(plugin), Size(1260, 777)) << scale;
  }
  // The bounds themselves are taken.
  EXPECT_TRUE(gui->set_scale(plugin.raw(), 4.0));
  EXPECT_EQ(gui_size(plugin), Size(3360, 2072));
  EXPECT_TRUE(gui->set_scale(plugin.raw(), 0.5));
  EXPECT_EQ(gui_size(plugin), Size(420, 259));
  Size size{0, 0};
  ASSERT_TRUE(gui->adjust_size(plugin.raw(), &size.first, &size.second));
  // The minimum follows the scale down as well: half of 760 by 480.
  EXPECT_EQ(size, Size(380, 240));

  // The scale reaches the window when it opens.
  const clap_window_t parent = x11_window(kParent);
  // Set after create but before a parent, when there is no window yet; the value has to be kept
  // and handed over at the open.
  ASSERT_TRUE(gui->set_scale(plugin.raw(), 2.0));
  ASSERT_TRUE(gui->set_parent(plugin.raw(), &parent));
  EXPECT_EQ(fake_windows().scale, 2.0f);
}

TEST_F(ClapEditor, FixedAnswers) {
  ClapPlugin plugin = make();
  const clap_plugin_gui_t* gui = plugin.gui();
  ASSERT_TRUE(gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false));
  EXPECT_TRUE(gui->can_resize(plugin.raw()));
  clap_gui_resize_hints_t hints{};
  ASSERT_TRUE(gui->get_resize_hints(plugin.raw(), &hints));
  EXPECT_TRUE(hints.can_resize_horizontally);
  EXPECT_TRUE(hints.can_resize_vertically);
  // Width and height may change independently, which agrees with the size cases above where one
  // side alone is clamped.
  EXPECT_FALSE(hints.preserve_aspect_ratio);
  EXPECT_FALSE(gui->get_resize_hints(plugin.raw(), nullptr));
  const clap_window_t parent = x11_window(kParent);
  // A transient parent is for floating windows, and this gui is embedded only.
  EXPECT_FALSE(gui->set_transient(plugin.raw(), &parent));
  gui->suggest_title(plugin.raw(), "title");
  // Null size pointers are refused; the plug-in must not write through them.
  EXPECT_FALSE(gui->adjust_size(plugin.raw(), nullptr, nullptr));
  EXPECT_FALSE(gui->get_size(plugin.raw(), nullptr, nullptr));
}

TEST_F(ClapEditor, CallsOutOfOrderAreRefusedOrHarmless) {
  ClapPlugin plugin = make();
  const clap_plugin_gui_t* gui = plugin.gui();
  const clap_plugin_t* raw = plugin.raw();
  const clap_window_t parent = x11_window(kParent);
  // Nothing before create.
  gui->destroy(raw);
  EXPECT_FALSE(gui->set_parent(raw, &parent));
  std::uint32_t width = 0, height = 0;
  // Between create and destroy the gui has a size, outside them it has none, even though the
  // editor object keeps one.
  EXPECT_FALSE(gui->get_size(raw, &width, &height));
  EXPECT_FALSE(gui->show(raw));
  EXPECT_FALSE(gui->set_size(raw, 900, 600));

  ASSERT_TRUE(gui->create(raw, CLAP_WINDOW_API_X11, false));
  // A second create without a destroy between is refused, and the first one stays in force, as the
  // calls below show.
  EXPECT_FALSE(gui->create(raw, CLAP_WINDOW_API_X11, false));
  // Parents that are no X11 window.
  EXPECT_FALSE(gui->set_parent(raw, nullptr));
  clap_window_t other = parent;
  other.api = CLAP_WINDOW_API_WIN32;
  EXPECT_FALSE(gui->set_parent(raw, &other));
  other.api = nullptr;
  EXPECT_FALSE(gui->set_parent(raw, &other));
  // The assignment gives back other itself, so its address can be passed on. This parent has the
  // right API but the id zero.
  EXPECT_FALSE(gui->set_parent(raw, &(other = x11_window(0))));
  // A refused parent must not leave a timer behind that would tick without a window.
  EXPECT_TRUE(plugin.host().timers().empty());

  // A second parent moves the window, with one timer all along.
  ASSERT_TRUE(gui->set_parent(raw, &parent));
  const clap_window_t second = x11_window(kParent + 1);
  ASSERT_TRUE(gui->set_parent(raw, &second));
  // Moving is a new open in the second parent and one close of the first window, so two opens and
  // one close. The timer and the descriptor are still one each, since a leftover from the first
  // window would show as a second entry.
  EXPECT_EQ(fake_windows().opens, 2);
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(fake_windows().parent, kParent + 1);
  EXPECT_EQ(plugin.host().timers().size(), 1u);
  EXPECT_EQ(plugin.host().fds().size(), 1u);

  // destroy and create again, as hosts do on every close and open.
  gui->destroy(raw);
  gui->destroy(raw);
  ASSERT_TRUE(open(plugin));
  EXPECT_EQ(plugin.host().timers().size(), 1u);
  // The 900 by 600 asked for before create was refused, so the default size is still in place.
  EXPECT_EQ(gui_size(plugin), Size(840, 518));
}

TEST_F(ClapEditor, AWindowThatCannotOpenOrGetATimerIsRefused) {
  ClapPlugin no_window = make();
  fake_windows().refuse_opens = true;
  EXPECT_FALSE(open(no_window));
  EXPECT_TRUE(no_window.host().timers().empty());
  EXPECT_TRUE(no_window.host().fds().empty());
  // Lifted again, or the next part would fail on the window and never get to the timer.
  fake_windows().refuse_opens = false;

  ClapPlugin no_timer = make();
  no_timer.host().refuse_timers = true;
  EXPECT_FALSE(open(no_timer));
  // The window opens before the timer is asked for, so when the host refuses the timer the plug-in
  // has to close that window again. The refused open of the first part is not counted.
  EXPECT_EQ(fake_windows().opens, 1);
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(no_timer.host().fds().empty());
}

TEST_F(ClapEditor, TheInstanceDestroyedWithItsGuiOpenStopsItsTimers) {
  ClapPlugin plugin = make();
  ASSERT_TRUE(open(plugin));
  ASSERT_TRUE(plugin.activate(48000.0, 256));
  // Neither gui destroy nor deactivate was called, so the plug-in has to undo both itself. A timer
  // left with the host would call into an instance that no longer exists.
  plugin.destroy();
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(plugin.host().timers().empty());
  EXPECT_TRUE(plugin.host().fds().empty());
}

TEST_F(ClapEditor, AParentDestroyedFirstEndsTheFramesAndIsReported) {
  ClapPlugin plugin = make();
  ASSERT_TRUE(open(plugin));
  // The fake window reports its parent gone at the next tick, so the plug-in learns of it from
  // within its own timer callback and unregisters that timer there.
  fake_windows().destroyed_parent = kParent;
  plugin.run_timers();
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(plugin.host().timers().empty());
  EXPECT_TRUE(plugin.host().fds().empty());
  // CLAP's host gui extension has a closed call for this, and it must come exactly once.
  EXPECT_EQ(plugin.host().closed_reports(), 1);
  // The host's destroy still comes, and another open works.
  plugin.gui()->destroy(plugin.raw());
  // The same parent id is used again, so it must count as alive before the second open.
  fake_windows().destroyed_parent = 0;
  ASSERT_TRUE(open(plugin));
  plugin.run_timers();
  // The tick that found the parent gone counts too, and the reopened window adds the second.
  EXPECT_EQ(fake_windows().ticks, 2);
}

TEST_F(ClapEditor, TheGripAsksTheHostInPhysicalPixels) {
  ClapPlugin plugin = make();
  std::vector<Size> resized;
  // The host grants requests and passes the size it was asked for to the callback, so both sides
  // of the exchange can be compared.
  plugin.host().answer_resizes(
      true, [&](std::uint32_t w, std::uint32_t h) { resized.emplace_back(w, h); });
  ASSERT_TRUE(open(plugin, 2.0));
  // The grip works in logical units and the host in pixels: 1000 by 600 at scale 2 must be asked
  // for as 2000 by 1200.
  fake_windows().grip_drag = params::EditorSize::Size{1000, 600};
  plugin.run_timers();
  EXPECT_EQ(fake_windows().grip_granted, true);
  EXPECT_EQ(plugin.host().resize_requests(), (std::vector<Size>{{2000, 1200}}));
  EXPECT_EQ(resized, (std::vector<Size>{{2000, 1200}}));
  EXPECT_EQ(gui_size(plugin), Size(2000, 1200));

  // A host that refuses leaves the size as it was.
  plugin.host().answer_resizes(false);
  fake_windows().grip_drag = params::EditorSize::Size{1200, 700};
  plugin.run_timers();
  EXPECT_EQ(fake_windows().grip_granted, false);
  // Granted, the second drag would have given 2400 by 1400.
  EXPECT_EQ(gui_size(plugin), Size(2000, 1200));
}

TEST_F(ClapEditor, CallsOffTheMainThreadAreRefused) {
  ClapPlugin plugin = make();
  const clap_plugin_gui_t* gui = plugin.gui();
  // Both start as true, so the test fails if the thread does not store an answer. The join makes
  // its writes visible here before they are read.
  bool supported = true, created = true;
  std::thread([&] {
    supported = gui->is_api_supported(plugin.raw(), CLAP_WINDOW_API_X11, false);
    created = gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false);
  }).join();
  EXPECT_FALSE(supported);
  EXPECT_FALSE(created);
  // The call refused on the other thread left no half-made gui, so create on the main thread still
  // works.
  EXPECT_TRUE(gui->create(plugin.raw(), CLAP_WINDOW_API_X11, false));
}

// ---- VST3

// A view as a host holds it: released when the test is done with it.
class ViewHandle {
 public:
  // Takes over the reference that createView returned without adding one; a null view is allowed.
  explicit ViewHandle(sb::IPlugView* view) : view_(view) {}
  ~ViewHandle() { reset(); }
  // Not copyable, since each copy would release the same single reference.
  ViewHandle(const ViewHandle&) = delete;
  ViewHandle& operator=(const ViewHandle&) = delete;
  sb::IPlugView* operator->() const { return view_; }
  sb::IPlugView* get() const { return view_; }
  void reset() {
    // The pointer is cleared after the release, so the destructor does nothing more when a test
    // has already let the view go.
    if (view_ != nullptr) view_->release();
    view_ = nullptr;
  }

 private:
  sb::IPlugView* view_;
};

class Vst3Editor : public EditorFormats {
 protected:
  // Runs before SetUp, so the instance exists when the fake windows are reset; plugin_ is
  // destroyed after TearDown. Tests therefore take the view off its window themselves.
  Vst3Editor() : plugin_(kVst3ClassId, in_process_vst3_factory()) {}

  // The caller owns the view. Several may exist for one controller, though only one can be
  // attached.
  ViewHandle view() { return ViewHandle(plugin_.controller().createView(vst::ViewType::kEditor)); }

  static sb::tresult attach(ViewHandle& view, PlugFrame& frame, std::uintptr_t parent = kParent) {
    // The frame comes first because attached looks for the run loop on it and refuses without one.
    view->setFrame(&frame);
    return view->attached(reinterpret_cast<void*>(parent), sb::kPlatformTypeX11EmbedWindowID);
  }

  static Size size_of(const ViewHandle& view) {
    sb::ViewRect rect;
    EXPECT_EQ(view->getSize(&rect), sb::kResultOk);
    return {static_cast<std::uint32_t>(rect.getWidth()),
            static_cast<std::uint32_t>(rect.getHeight())};
  }

  // Null when the view does not offer scaling. The pointer holds no reference of its own, so it
  // may be used only while the ViewHandle is alive.
  static sb::IPlugViewContentScaleSupport* scaling(const ViewHandle& view) {
    void* scaling = nullptr;
    if (view->queryInterface(sb::IPlugViewContentScaleSupport::iid, &scaling) != sb::kResultOk)
      return nullptr;
    // The view lives on; this reference need not.
    static_cast<sb::FUnknown*>(scaling)->release();
    return static_cast<sb::IPlugViewContentScaleSupport*>(scaling);
  }

  Vst3Plugin plugin_;
};

TEST_F(Vst3Editor, MakesAnEditorViewForX11Windows) {
  EXPECT_EQ(plugin_.controller().createView("other"), nullptr);
  EXPECT_EQ(plugin_.controller().createView(nullptr), nullptr);
  // The local variable hides the member function of the same name, so the call needs this.
  ViewHandle view = this->view();
  ASSERT_NE(view.get(), nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID), sb::kResultTrue);
  // The last entry is no VST3 platform type: the name has to match in full, so CLAP's short form
  // is refused.
  for (sb::FIDString type : {sb::kPlatformTypeHWND, sb::kPlatformTypeNSView, "x11"}) {
    EXPECT_EQ(view->isPlatformTypeSupported(type), sb::kResultFalse) << type;
  }
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), sb::kResultFalse);
  EXPECT_EQ(view->canResize(), sb::kResultTrue);
  EXPECT_NE(scaling(view), nullptr);
  EXPECT_EQ(size_of(view), Size(840, 518));
}

TEST_F(Vst3Editor, AHostWithoutARunLoopIsRefusedBeforeAWindowOpens) {
  ViewHandle view = this->view();
  // No frame at all, then a frame that is no run loop.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(kParent), sb::kPlatformTypeX11EmbedWindowID),
            sb::kResultFalse);
  PlugFrame no_run_loop(false);
  // This frame can resize the view but offers no run loop, so nothing could drive the frames.
  EXPECT_EQ(attach(view, no_run_loop), sb::kResultFalse);
  EXPECT_EQ(fake_windows().opens, 0);
  // Nor in a parent of another kind, or none.
  PlugFrame frame;
  // Here the frame is a good one, so the refusals that follow are due to the parent alone.
  view->setFrame(&frame);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(kParent), sb::kPlatformTypeHWND),
            sb::kResultFalse);
  EXPECT_EQ(view->attached(nullptr, sb::kPlatformTypeX11EmbedWindowID), sb::kResultFalse);
  EXPECT_EQ(fake_windows().opens, 0);
  EXPECT_TRUE(frame.timers().empty());
  // A refused attach must give back any reference it took on the frame while looking.
  EXPECT_EQ(frame.references_held(), 0);
  // A window that cannot open leaves nothing registered either.
  fake_windows().refuse_opens = true;
  EXPECT_EQ(attach(view, frame), sb::kResultFalse);
  EXPECT_TRUE(frame.timers().empty());
  EXPECT_EQ(frame.references_held(), 0);
}

TEST_F(Vst3Editor, AttachedOpensTheWindowWithATimerAndTheConnectionOnTheRunLoop) {
  ViewHandle view = this->view();
  PlugFrame frame;
  ASSERT_EQ(attach(view, frame), sb::kResultOk);
  EXPECT_EQ(fake_windows().opens, 1);
  EXPECT_EQ(fake_windows().parent, kParent);
  ASSERT_EQ(frame.timers().size(), 1u);
  EXPECT_EQ(frame.timers()[0].period_ms, 16u);
  ASSERT_EQ(frame.event_handlers().size(), 1u);
  EXPECT_EQ(frame.event_handlers()[0].fd, fake_windows().fd);
  // While attached, the view keeps the run loop alive through references of its own. How many is
  // left open; what counts is that none remain after removed.
  EXPECT_GT(frame.references_held(), 0);

  for (int i = 0; i < 3; ++i) frame.run_timers();
  EXPECT_EQ(fake_windows().ticks, 3);
  EXPECT_EQ(fake_windows().gestures, &core_of(plugin_).gestures());

  EXPECT_EQ(view->removed(), sb::kResultOk);
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(frame.timers().empty());
  EXPECT_TRUE(frame.event_handlers().empty());
  EXPECT_EQ(frame.references_held(), 0);
  // Hosts clear the frame after removed; attach sets it again below.
  view->setFrame(nullptr);

  // Attached again after removed, as hosts do when the editor is reopened.
  ASSERT_EQ(attach(view, frame), sb::kResultOk);
  EXPECT_EQ(frame.timers().size(), 1u);
  // The frame is declared after the view and so destroyed first. The view has to leave it before
  // the test ends.
  view->removed();
}

TEST_F(Vst3Editor, SizesAreClampedToTheMinimumAndASaneMaximum) {
  ViewHandle view = this->view();
  constexpr sb::int32 kMax = std::numeric_limits<sb::int32>::max();
  constexpr sb::int32 kMin = std::numeric_limits<sb::int32>::min();
  struct Case {
    sb::ViewRect asked;
    sb::ViewRect adjusted;
  };
  // Sizes are clamped from the left top corner: {10, 20, 110, 120} is 100 by 100, grows to 760 by
  // 480 and ends at 770, 500. A rectangle turned inside out has negative sides and gets the
  // minimum. Where the right or bottom edge would pass the largest coordinate, the opposite edge
  // moves instead: from kMax - 10 a width of 760 does not fit, so left becomes kMax - 760.
  const Case cases[] = {
      {{0, 0, 100, 100}, {0, 0, 760, 480}},
      {{0, 0, 1000, 600}, {0, 0, 1000, 600}},
      {{10, 20, 110, 120}, {10, 20, 770, 500}},
      {{0, 0, -5, -5}, {0, 0, 760, 480}},
      {{0, 0, 100000, 700}, {0, 0, 16384, 700}},
      // Sides past 32 bits are measured in 64 (the sanitizer build checks), and a
      // rectangle moves back when its far edge would pass the largest coordinate.
      {{-kMax, 0, kMax, 500}, {-kMax, 0, -kMax + 16384, 500}},
      {{kMin, kMin, kMax, kMax}, {kMin, kMin, kMin + 16384, kMin + 16384}},
      {{kMax, kMax, kMin, kMin}, {kMax - 760, kMax - 480, kMax, kMax}},
      {{kMax - 10, 0, kMax, 600}, {kMax - 760, 0, kMax, 600}},
      {{0, kMax - 100, 1000, kMax}, {0, kMax - 480, 1000, kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked.left << "," << c.asked.top << "," << c.asked.right
                                    << "," << c.asked.bottom);
    sb::ViewRect rect = c.asked;
    EXPECT_EQ(view->checkSizeConstraint(&rect), sb::kResultTrue);
    EXPECT_EQ(rect.left, c.adjusted.left);
    EXPECT_EQ(rect.top, c.adjusted.top);
    EXPECT_EQ(rect.right, c.adjusted.right);
    EXPECT_EQ(rect.bottom, c.adjusted.bottom);
    // checkSizeConstraint has written the adjusted rectangle into rect, so onSize gets the
    // original again and must clamp it by itself.
    rect = c.asked;
    EXPECT_EQ(view->onSize(&rect), sb::kResultOk);
    EXPECT_EQ(size_of(view), Size(c.adjusted.getWidth(), c.adjusted.getHeight()));
  }
  EXPECT_EQ(view->checkSizeConstraint(nullptr), sb::kInvalidArgument);
  EXPECT_EQ(view->onSize(nullptr), sb::kInvalidArgument);
  EXPECT_EQ(view->getSize(nullptr), sb::kInvalidArgument);
}

TEST_F(Vst3Editor, TheContentScaleSizesTheViewAndResizesAnAttachedOne) {
  ViewHandle view = this->view();
  sb::IPlugViewContentScaleSupport* scale = scaling(view);
  // The same range as in CLAP, 0.5 to 4, here in float.
  for (float factor : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 1e-30f, 0.25f, 10.0f, 1e30f}) {
    EXPECT_EQ(scale->setContentScaleFactor(factor), sb::kResultFalse) << factor;
  }
  EXPECT_EQ(size_of(view), Size(840, 518));
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultOk);
  EXPECT_EQ(size_of(view), Size(1260, 777));

  PlugFrame frame;
  ASSERT_EQ(attach(view, frame), sb::kResultOk);
  EXPECT_EQ(fake_windows().scale, 1.5f);
  // The scale was set before the view was attached, so the host reads the size from getSize and
  // needs no request.
  EXPECT_TRUE(frame.resize_requests().empty());
  // With a window open the view has to ask the frame for its new size: 840 by 518 at scale 2 is
  // 1680 by 1036.
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), sb::kResultOk);
  EXPECT_EQ(frame.resize_requests(), (std::vector<std::pair<sb::int32, sb::int32>>{{1680, 1036}}));
  EXPECT_EQ(size_of(view), Size(1680, 1036));
  // The logical size stays what it was.
  EXPECT_EQ(core_of(plugin_).editor().size().get().width, 840u);
  view->removed();
}

TEST_F(Vst3Editor, TheGripAsksTheFrameWhichResizesTheView) {
  ViewHandle view = this->view();
  PlugFrame frame;
  ASSERT_EQ(attach(view, frame), sb::kResultOk);
  fake_windows().grip_drag = params::EditorSize::Size{1000, 600};
  frame.run_timers();
  EXPECT_EQ(fake_windows().grip_granted, true);
  // At scale 1 logical units and pixels are the same, so the drag's size is asked for unchanged.
  EXPECT_EQ(frame.resize_requests(), (std::vector<std::pair<sb::int32, sb::int32>>{{1000, 600}}));
  EXPECT_EQ(size_of(view), Size(1000, 600));

  frame.answer_resizes(false);
  fake_windows().grip_drag = params::EditorSize::Size{1200, 700};
  frame.run_timers();
  EXPECT_EQ(fake_windows().grip_granted, false);
  EXPECT_EQ(size_of(view), Size(1000, 600));
  view->removed();
}

TEST_F(Vst3Editor, OneViewAtATimeIsAttached) {
  ViewHandle first = view(), second = view();
  PlugFrame frame_one, frame_two;
  ASSERT_EQ(attach(first, frame_one), sb::kResultOk);
  EXPECT_EQ(attach(second, frame_two), sb::kResultFalse);
  // An attached view is not attached a second time either, even to its own frame; the one timer
  // checked below shows that nothing was registered twice.
  EXPECT_EQ(attach(first, frame_one), sb::kResultFalse);
  EXPECT_EQ(frame_one.timers().size(), 1u);
  EXPECT_TRUE(frame_two.timers().empty());
  // The refused view's removed does not close the other's window.
  second->removed();
  EXPECT_EQ(fake_windows().closes, 0);
  first->removed();
  // The slot is free once the first view is removed, and the earlier refusal did not spoil the
  // second view.
  EXPECT_EQ(attach(second, frame_two), sb::kResultOk);
  second->removed();
}

TEST_F(Vst3Editor, AParentDestroyedFirstEndsTheFrames) {
  ViewHandle view = this->view();
  PlugFrame frame;
  ASSERT_EQ(attach(view, frame), sb::kResultOk);
  fake_windows().destroyed_parent = kParent;
  frame.run_timers();
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_TRUE(frame.timers().empty());
  EXPECT_TRUE(frame.event_handlers().empty());
  // The window is already closed, but the host does not know that and still calls removed, which
  // has to succeed and give back the references to the frame.
  EXPECT_EQ(view->removed(), sb::kResultOk);
  EXPECT_EQ(frame.references_held(), 0);
}

TEST_F(Vst3Editor, TheViewOutlivesTheComponentOrGoesFirst) {
  {
    // The host lets the component go with the view attached: the view keeps
    // drawing until it is removed and released.
    ViewHandle view = this->view();
    PlugFrame frame;
    ASSERT_EQ(attach(view, frame), sb::kResultOk);
    // The view must keep what it draws from alive by itself, since the tick below still reaches
    // the window after the component is gone.
    plugin_.destroy();
    frame.run_timers();
    EXPECT_EQ(fake_windows().ticks, 1);
    view->removed();
    // Released before the references are counted, and before the frame goes out of scope.
    view.reset();
    EXPECT_EQ(frame.references_held(), 0);
  }
  {
    // A view released while attached closes its window and leaves the run loop.
    Vst3Plugin plugin(kVst3ClassId, in_process_vst3_factory());
    // Made directly, because the fixture's view() asks plugin_, which was destroyed above.
    ViewHandle view(plugin.controller().createView(vst::ViewType::kEditor));
    PlugFrame frame;
    ASSERT_EQ(attach(view, frame), sb::kResultOk);
    // No removed call comes first, so the release of the last reference has to do its work.
    view.reset();
    // One close from the first block and one from this release, as the fake windows are not reset
    // between them.
    EXPECT_EQ(fake_windows().closes, 2);
    EXPECT_TRUE(frame.timers().empty());
    EXPECT_TRUE(frame.event_handlers().empty());
    EXPECT_EQ(frame.references_held(), 0);
    // The component goes on, and a new view attaches.
    ViewHandle again(plugin.controller().createView(vst::ViewType::kEditor));
    // The released view has freed the slot for an attached view, so the same instance takes
    // another.
    ASSERT_EQ(attach(again, frame), sb::kResultOk);
    again->removed();
  }
}

}  // namespace
}  // namespace zelvo::test
