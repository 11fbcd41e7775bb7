// The editor as the formats offer it on Windows: CLAP's gui for win32 windows, with
// the host's timers or, for a host without timer-support, a timer of its own;
// VST3's view for HWNDs, drawn from a timer of its own. These instances are made
// in-process with the display-free window host of fake_editor_host.h; the own
// timers fire from this thread's message loop, which the tests pump as a host's
// loop does.

#include <gtest/gtest.h>

#include <chrono>

#include "hosts/clap_host.h"
#include "hosts/fake_editor_host.h"
#include "hosts/in_process.h"
#include "hosts/vst3_host.h"
#include "hosts/win32_parent.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uintptr_t kParent = 0x2a0040;

// The frames the editor drew while the host's message loop ran for `duration`
// (its timers fire every 16 ms).
int ticks_while_pumping(std::chrono::milliseconds duration = 150ms) {
  const int before = fake_windows().ticks;
  pump_messages_for(duration);
  return fake_windows().ticks - before;
}

class WindowsEditorFormats : public ::testing::Test {
 protected:
  void SetUp() override { reset_fake_windows(); }
  void TearDown() override {
    // No timer of a closed editor fires into the next test.
    ticks_while_pumping(20ms);
    reset_fake_windows();
  }
};

// ---- CLAP

class ClapWin32Editor : public WindowsEditorFormats {
 protected:
  static ClapPlugin make(bool timer_support) {
    return ClapPlugin(kClapId, in_process_clap_factory(),
                      {.timer_support = timer_support, .posix_fd_support = false});
  }

  static bool open(ClapPlugin& plugin) {
    const clap_plugin_gui_t* gui = plugin.gui();
    if (gui == nullptr || !gui->create(plugin.raw(), CLAP_WINDOW_API_WIN32, false)) return false;
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.uptr = kParent;
    return gui->set_parent(plugin.raw(), &parent);
  }
};

TEST_F(ClapWin32Editor, OfferedForEmbeddedWin32WindowsWithOrWithoutTheHostsTimers) {
  for (const bool timer_support : {true, false}) {
    SCOPED_TRACE(timer_support ? "host timers" : "no host timers");
    ClapPlugin plugin = make(timer_support);
    const clap_plugin_gui_t* gui = plugin.gui();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(plugin.raw(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->is_api_supported(plugin.raw(), CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE(gui->is_api_supported(plugin.raw(), CLAP_WINDOW_API_X11, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin.raw(), &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE(floating);
    // A parent of another window system is refused.
    ASSERT_TRUE(gui->create(plugin.raw(), CLAP_WINDOW_API_WIN32, false));
    clap_window_t x11{};
    x11.api = CLAP_WINDOW_API_X11;
    x11.uptr = kParent;
    EXPECT_FALSE(gui->set_parent(plugin.raw(), &x11));
    EXPECT_EQ(fake_windows().opens, 0);
  }
}

TEST_F(ClapWin32Editor, TheHostsTimersDrawWhereOffered) {
  ClapPlugin plugin = make(true);
  ASSERT_TRUE(open(plugin));
  ASSERT_EQ(plugin.host().timers().size(), 1u);
  // No timer of the editor's own runs besides.
  EXPECT_EQ(ticks_while_pumping(), 0);
  plugin.run_timers();
  EXPECT_EQ(fake_windows().ticks, 1);
}

TEST_F(ClapWin32Editor, WithoutTheHostsTimersItsOwnDrawUntilTheGuiIsDestroyed) {
  ClapPlugin plugin = make(false);
  ASSERT_TRUE(open(plugin));
  EXPECT_EQ(fake_windows().parent, kParent);
  EXPECT_GE(ticks_while_pumping(), 3);
  plugin.gui()->destroy(plugin.raw());
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
  // And again, as a host opens the editor a second time.
  ASSERT_TRUE(open(plugin));
  EXPECT_GE(ticks_while_pumping(), 3);
}

TEST_F(ClapWin32Editor, AParentDestroyedFirstEndsItsOwnFramesAndIsReported) {
  ClapPlugin plugin = make(false);
  ASSERT_TRUE(open(plugin));
  fake_windows().destroyed_parent = kParent;
  EXPECT_EQ(ticks_while_pumping(), 1);  // the frame that found the window gone
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(plugin.host().closed_reports(), 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
}

TEST_F(ClapWin32Editor, TheInstanceDestroyedWithItsGuiOpenStopsItsOwnTimer) {
  ClapPlugin plugin = make(false);
  ASSERT_TRUE(open(plugin));
  plugin.destroy();
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
}

// ---- VST3

class Vst3HwndEditor : public WindowsEditorFormats {
 protected:
  Vst3HwndEditor()
      : plugin_(kVst3ClassId, in_process_vst3_factory()),
        view_(plugin_.controller().createView(vst::ViewType::kEditor)) {}
  ~Vst3HwndEditor() override {
    if (view_ != nullptr) view_->release();
  }

  sb::tresult attach() {
    view_->setFrame(&frame_);
    return view_->attached(reinterpret_cast<void*>(kParent), sb::kPlatformTypeHWND);
  }

  PlugFrame frame_;
  Vst3Plugin plugin_;
  sb::IPlugView* view_;
};

TEST_F(Vst3HwndEditor, IsAViewForHwndsOnly) {
  ASSERT_NE(view_, nullptr);
  EXPECT_EQ(view_->isPlatformTypeSupported(sb::kPlatformTypeHWND), sb::kResultTrue);
  for (sb::FIDString type : {sb::kPlatformTypeX11EmbedWindowID, sb::kPlatformTypeNSView}) {
    EXPECT_EQ(view_->isPlatformTypeSupported(type), sb::kResultFalse) << type;
    EXPECT_EQ(view_->attached(reinterpret_cast<void*>(kParent), type), sb::kResultFalse) << type;
  }
  EXPECT_EQ(fake_windows().opens, 0);
}

TEST_F(Vst3HwndEditor, AttachedDrawsFromItsOwnTimerUntilRemoved) {
  ASSERT_EQ(attach(), sb::kResultOk);
  EXPECT_EQ(fake_windows().parent, kParent);
  EXPECT_GE(ticks_while_pumping(), 3);
  EXPECT_EQ(view_->removed(), sb::kResultOk);
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
  // Attached again, as a host reopens its editor window.
  ASSERT_EQ(attach(), sb::kResultOk);
  EXPECT_GE(ticks_while_pumping(), 3);
}

TEST_F(Vst3HwndEditor, AParentDestroyedFirstEndsTheFrames) {
  ASSERT_EQ(attach(), sb::kResultOk);
  fake_windows().destroyed_parent = kParent;
  EXPECT_EQ(ticks_while_pumping(), 1);
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
  // The host's removed still comes.
  EXPECT_EQ(view_->removed(), sb::kResultOk);
}

TEST_F(Vst3HwndEditor, AViewReleasedWhileAttachedStopsItsTimer) {
  ASSERT_EQ(attach(), sb::kResultOk);
  view_->release();
  view_ = nullptr;
  EXPECT_EQ(fake_windows().closes, 1);
  EXPECT_EQ(ticks_while_pumping(), 0);
}

}  // namespace
}  // namespace zelvo::test
