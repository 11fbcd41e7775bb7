// A host that has both the CLAP and the VST3 plug-in loads two copies of the
// library (the two files are one library at two paths), opens an editor of each
// and unloads each copy when its instance is gone, while another client of the X
// server chains an error handler of its own: nothing may be left in the process
// that calls into an unloaded copy, neither an X error handler nor an exit handler.
// Its own executable: it opens and closes the built libraries itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "hosts/clap_host.h"
#include "hosts/plugin_library.h"
#include "hosts/plugin_paths.h"
#include "window/x_host.h"

namespace zelvo::test {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// The host's own handler, installed before any plug-in: counts by connection.
std::map<Display*, int> host_errors;
int count_host_error(Display* display, XErrorEvent*) {
  ++host_errors[display];
  return 0;
}

// Another client's handler, chained on top of whatever it found: it takes its
// own connection's errors and passes the others on.
Display* foreign_display = nullptr;
int foreign_errors = 0;
ErrorHandler found_by_foreign = nullptr;
int foreign_handler(Display* display, XErrorEvent* error) {
  if (display == foreign_display) {
    ++foreign_errors;
    return 0;
  }
  return found_by_foreign != nullptr ? found_by_foreign(display, error) : 0;
}

// Asks to unmap a window that does not exist and waits for the BadWindow error.
void make_an_error(Display* display) {
  XUnmapWindow(display, 0x7ffffff0);
  XSync(display, False);
}

// One copy of the library, opened from `path`, with an instance whose editor is
// open in a parent window of the host's.
class LoadedCopy {
 public:
  explicit LoadedCopy(std::string path) : path_(std::move(path)) {}
  ~LoadedCopy() { unload(); }
  LoadedCopy(const LoadedCopy&) = delete;
  LoadedCopy& operator=(const LoadedCopy&) = delete;

  // False when the library, its instance or its editor could not be had.
  bool open_editor(XHost& host, int x) {
    std::string error;
    library_ = open_library(path_, error);
    if (library_ == nullptr) return false;
    entry_ = static_cast<const clap_plugin_entry_t*>(library_symbol(library_, "clap_entry"));
    if (entry_ == nullptr || !entry_->init(path_.c_str())) return false;
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr) return false;
    plugin_ = std::make_unique<ClapPlugin>(kClapId, factory);
    const clap_plugin_gui_t* gui = plugin_->created() ? plugin_->gui() : nullptr;
    if (gui == nullptr || !gui->create(plugin_->raw(), CLAP_WINDOW_API_X11, false)) return false;
    parent = host.make_parent(x, 0, 840, 518);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    if (!gui->set_parent(plugin_->raw(), &window) || !gui->show(plugin_->raw())) return false;
    frames();
    return host.children(parent).size() == 1;
  }

  // A few turns of the host's timers.
  void frames() {
    for (int turn = 0; turn < 4; ++turn) {
      plugin_->run_timers();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }

  const clap_plugin_gui_t& gui() const { return *plugin_->gui(); }
  const clap_plugin_t* raw() const { return plugin_->raw(); }

  // The instance goes (its editor with it), then the library, as a host does
  // when the last track with this plug-in is deleted.
  void unload() {
    if (library_ == nullptr) return;
    plugin_.reset();
    if (entry_ != nullptr) entry_->deinit();
    close_library(library_);
    library_ = nullptr;
  }
  bool loaded() const { return is_library_loaded(path_); }

  Window parent = None;

 private:
  std::string path_;
  void* library_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  std::unique_ptr<ClapPlugin> plugin_;
};

// Which copy goes first: 0 the .clap file, 1 the VST3 bundle's.
class TwoCopies : public ::testing::TestWithParam<int> {};

TEST_P(TwoCopies, UnloadingEitherLeavesNoHandlerOfItsInTheChain) {
  XHost host;
  host_errors.clear();
  XSetErrorHandler(&count_host_error);
  LoadedCopy copies[2] = {LoadedCopy(kClapPluginPath), LoadedCopy(kVst3BinaryPath)};
  ASSERT_TRUE(copies[0].open_editor(host, 0));
  ASSERT_TRUE(copies[1].open_editor(host, 900));

  XHost foreign;
  foreign_display = foreign.display();
  foreign_errors = 0;
  found_by_foreign = XSetErrorHandler(&foreign_handler);

  // An error on each connection: the foreign client's own stays with it, the
  // host's goes through it to the handler it found.
  const auto errors_seen = [&] {
    make_an_error(foreign.display());
    make_an_error(host.display());
    return std::pair(foreign_errors, host_errors[host.display()]);
  };
  LoadedCopy& first = copies[GetParam()];
  LoadedCopy& second = copies[1 - GetParam()];
  first.unload();
  ASSERT_FALSE(first.loaded()) << "closing left the library loaded";
  EXPECT_EQ(errors_seen(), std::pair(1, 1));

  // The other copy's editor goes on, and the errors its window runs into once
  // the host has destroyed the parent stay its own.
  second.frames();
  host.destroy(second.parent);
  second.gui().set_size(second.raw(), 900, 600);
  second.frames();
  EXPECT_EQ(foreign_errors, 1);
  EXPECT_EQ(host_errors[host.display()], 1);

  second.unload();
  ASSERT_FALSE(second.loaded()) << "closing left the library loaded";
  EXPECT_EQ(errors_seen(), std::pair(2, 2));
  XSetErrorHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoCopies, ::testing::Values(0, 1), [](const auto& order) {
  return order.param == 0 ? "ClapFileFirst" : "Vst3FileFirst";
});

// A host that closes the editor, unloads the library and exits: what runs at
// exit (a sanitizer's list of exit handlers too) must not reach into it.
TEST(EditorUnload, AHostThatUnloadedTheLibraryExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        XHost host;
        LoadedCopy copy(kClapPluginPath);
        const bool opened = copy.open_editor(host, 0);
        if (opened) copy.gui().destroy(copy.raw());
        copy.unload();
        std::exit(opened && !copy.loaded() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zelvo::test
