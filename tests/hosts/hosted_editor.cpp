/*
 * Plays the host's part for one plug-in instance and its editor, through either CLAP or VST3.
 * open() keeps the order both formats need: close what was open, prepare() the gui or view, read
 * its size, build parent_ at that size, then attach(). From then on turn() gives the editor its
 * time, and resizes it asks for come back through a callback into parent_. The two classes differ
 * in what marks an open editor: a flag for CLAP, the view pointer for VST3. size(), host_resize()
 * and show() check that mark and fall back to a zero size or false.
 */
#include "hosts/hosted_editor.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "hosts/clap_host.h"
#include "hosts/vst3_host.h"

namespace zelvo::test {
namespace {

#ifdef _WIN32
constexpr const char* kClapWindowApi = CLAP_WINDOW_API_WIN32;
const sb::FIDString kVst3PlatformType = sb::kPlatformTypeHWND;
#else
constexpr const char* kClapWindowApi = CLAP_WINDOW_API_X11;
const sb::FIDString kVst3PlatformType = sb::kPlatformTypeX11EmbedWindowID;
#endif

// Shared by activate() and play(): the block rendered must not be longer than the one announced at
// activation. 512 frames at 48000 Hz last about 10.7 ms.
constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

// Starts at 0, so empty or silent buffers give 0. A NaN sample leaves the peak unchanged, as
// std::max keeps its first argument when the comparison is false.
float peak_of(const std::vector<float>& left, const std::vector<float>& right) {
  float peak = 0.0f;
  for (const std::vector<float>* channel : {&left, &right}) {
    for (float v : *channel) peak = std::max(peak, std::abs(v));
  }
  return peak;
}

class ClapHostedEditor final : public HostedEditor {
 public:
  explicit ClapHostedEditor(ClapHostOffers offers) : plugin_(kClapId, nullptr, offers) {
    grant_resizes(true);
  }
  // Runs while plugin_ still exists, so the gui can be destroyed through it. parent_ belongs to
  // the base class and goes last, after gui and instance.
  ~ClapHostedEditor() override { close(); }

  bool created() const override { return plugin_.created(); }

  void close() override {
    // No gui call may reach an instance that destroy_instance() has already ended. Clearing the
    // flag makes a second close() do nothing.
    if (gui_created_ && plugin_.created()) plugin_.gui()->destroy(plugin_.raw());
    gui_created_ = false;
  }

  bool show(bool shown) override {
    if (!gui_created_) return false;
    const clap_plugin_gui_t* gui = plugin_.gui();
    return shown ? gui->show(plugin_.raw()) : gui->hide(plugin_.raw());
  }

  Size size() const override {
    Size size{0, 0};
    if (gui_created_) plugin_.gui()->get_size(plugin_.raw(), &size.first, &size.second);
    return size;
  }

  Size host_resize(std::uint32_t width, std::uint32_t height) override {
    Size size{width, height};
    if (!gui_created_) return {0, 0};
    // adjust_size rewrites size in place, and the same numbers then go to the parent, to the
    // plug-in and back to the caller: if 801x600 becomes 800x600, all three get 800x600.
    plugin_.gui()->adjust_size(plugin_.raw(), &size.first, &size.second);
    if (parent_ != nullptr) parent_->resize(size.first, size.second);
    plugin_.gui()->set_size(plugin_.raw(), size.first, size.second);
    return size;
  }

  void grant_resizes(bool grant) override {
    // The callback looks parent_ up when a request arrives, so it can be registered in the
    // constructor, before open() has made a window; until then there is nothing to resize.
    plugin_.host().answer_resizes(grant, [this](std::uint32_t width, std::uint32_t height) {
      if (parent_ != nullptr) parent_->resize(width, height);
    });
  }

  void frame() override {
    // The test may keep pumping after destroy_instance(), when no instance is left to run timers
    // for.
    if (!plugin_.created()) return;
    plugin_.run_timers();
    plugin_.run_fds();
  }

  std::vector<int> watched_fds() const override {
    std::vector<int> fds;
    for (const ClapFd& f : plugin_.host().fds()) fds.push_back(f.fd);
    return fds;
  }

  void run_fds() override {
    if (plugin_.created()) plugin_.run_fds();
  }

  void destroy_instance() override {
    plugin_.destroy();
    gui_created_ = false;
  }

  bool activate() override { return plugin_.activate(kRate, kBlock); }

  float play(std::optional<int> note) override {
    ClapEvents events;
    if (note) events.note_on(0, *note, 1.0);
    // Zero-filled, so a plug-in that writes no output gives a peak of 0.
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    plugin_.process(outputs, 2, kBlock, events, tempo_);
    return peak_of(left, right);
  }

  std::vector<HostGesture> gestures() override {
    // Gestures wait for the next process or flush.
    plugin_.flush(ClapEvents{});
    std::vector<HostGesture> result;
    for (const ClapOutputEvent& e : plugin_.host().events()) {
      if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
        result.push_back({HostGesture::Kind::Begin, e.param_id});
      } else if (e.type == CLAP_EVENT_PARAM_VALUE) {
        result.push_back({HostGesture::Kind::Value, e.param_id});
      } else if (e.type == CLAP_EVENT_PARAM_GESTURE_END) {
        result.push_back({HostGesture::Kind::End, e.param_id});
      }
    }
    plugin_.host().forget();
    return result;
  }

  double normalized_value(std::uint32_t param_id) override {
    const auto steps = steps_of(param_id);
    // -1 marks an unknown id, as it lies outside 0..1. A stepped value of 2 with a max_value of 4
    // gives 0.5.
    if (!steps) return -1.0;
    return plugin_.value(param_id) / *steps;
  }

  void set_from_host(std::uint32_t param_id, double normalized) override {
    ClapEvents events;
    events.param_value(0, param_id, normalized * steps_of(param_id).value_or(1.0));
    plugin_.flush(events);
  }

  std::optional<std::string> saved_state() override { return plugin_.save_state(); }
  bool load_state(const std::string& state) override { return plugin_.load_state(state); }

 protected:
  bool prepare() override {
    const clap_plugin_gui_t* gui = plugin_.gui();
    // open() returns without calling close() when this fails, so nothing may be left behind; the
    // flag is set only once create() has succeeded. The false asks for an embedded window, not a
    // floating one.
    if (gui == nullptr || !gui->create(plugin_.raw(), kClapWindowApi, false)) return false;
    gui_created_ = true;
    gui->set_scale(plugin_.raw(), 1.0);
    return true;
  }

  bool attach(std::uintptr_t parent) override {
    const clap_plugin_gui_t* gui = plugin_.gui();
    clap_window_t window{};
    window.api = kClapWindowApi;
    window.uptr = parent;
    return gui->set_parent(plugin_.raw(), &window);
  }

 private:
  // Stepped parameters travel as whole steps: their largest step; others travel
  // as fractions (1).
  std::optional<double> steps_of(std::uint32_t param_id) const {
    for (std::uint32_t i = 0; const auto info = plugin_.info_at(i); ++i) {
      if (info->id == param_id) return info->flags & CLAP_PARAM_IS_STEPPED ? info->max_value : 1.0;
    }
    return std::nullopt;
  }

  ClapPlugin plugin_;
  bool gui_created_ = false;
};

class Vst3HostedEditor final : public HostedEditor {
 public:
  Vst3HostedEditor() { grant_resizes(true); }
  // The view goes before the frame it is registered with.
  ~Vst3HostedEditor() override { close(); }

  bool created() const override { return plugin_.created(); }

  // The view is detached from the window, then from run_loop_, and only then released, since
  // release() may end it. The null pointer marks the editor as closed.
  void close() override {
    if (view_ == nullptr) return;
    view_->removed();
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
  }

  Size size() const override {
    sb::ViewRect rect;
    if (view_ == nullptr || view_->getSize(&rect) != sb::kResultOk) return {0, 0};
    return {static_cast<std::uint32_t>(rect.getWidth()),
            static_cast<std::uint32_t>(rect.getHeight())};
  }

  Size host_resize(std::uint32_t width, std::uint32_t height) override {
    if (view_ == nullptr) return {0, 0};
    sb::ViewRect rect(0, 0, static_cast<sb::int32>(width), static_cast<sb::int32>(height));
    view_->checkSizeConstraint(&rect);
    if (parent_ != nullptr)
      parent_->resize(static_cast<unsigned>(rect.getWidth()),
                      static_cast<unsigned>(rect.getHeight()));
    view_->onSize(&rect);
    return {static_cast<std::uint32_t>(rect.getWidth()),
            static_cast<std::uint32_t>(rect.getHeight())};
  }

  void grant_resizes(bool grant) override {
    run_loop_.answer_resizes(grant, [this](sb::int32 width, sb::int32 height) {
      if (parent_ != nullptr)
        parent_->resize(static_cast<unsigned>(width), static_cast<unsigned>(height));
    });
  }

  void frame() override {
    // Needs no check for a live instance: run_loop_ is the host's own object and outlives plugin_.
    run_loop_.run_timers();
    run_loop_.run_fds();
  }

  std::vector<int> watched_fds() const override {
    std::vector<int> fds;
#if SMTG_OS_LINUX
    for (const PlugFrame::EventHandler& h : run_loop_.event_handlers()) fds.push_back(h.fd);
#endif
    return fds;
  }

  void run_fds() override { run_loop_.run_fds(); }

  // The host lets its references go; an open view keeps the component.
  void destroy_instance() override { plugin_.destroy(); }

  bool activate() override { return plugin_.activate(kRate, static_cast<std::int32_t>(kBlock)); }

  float play(std::optional<int> note) override {
    EventList events;
    if (note) events.note_on(0, *note, 1.0f);
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    plugin_.process(outputs, 2, static_cast<std::int32_t>(kBlock), &events, nullptr, tempo_);
    return peak_of(left, right);
  }

  std::vector<HostGesture> gestures() override {
    std::vector<HostGesture> result;
    for (const Vst3HostCall& call : plugin_.handler().calls()) {
      switch (call.kind) {
        case Vst3HostCall::Kind::BeginEdit:
          result.push_back({HostGesture::Kind::Begin, call.id});
          break;
        case Vst3HostCall::Kind::PerformEdit:
          result.push_back({HostGesture::Kind::Value, call.id});
          break;
        case Vst3HostCall::Kind::EndEdit:
          result.push_back({HostGesture::Kind::End, call.id});
          break;
        case Vst3HostCall::Kind::Restart:
          break;
      }
    }
    plugin_.handler().forget();
    return result;
  }

  double normalized_value(std::uint32_t param_id) override {
    return plugin_.controller().getParamNormalized(param_id);
  }

  void set_from_host(std::uint32_t param_id, double normalized) override {
    plugin_.controller().setParamNormalized(param_id, normalized);
  }

  bool show(bool) override { return view_ != nullptr; }

  std::optional<std::string> saved_state() override { return plugin_.save_state(); }
  bool load_state(const std::string& state) override { return plugin_.load_state(state); }

 protected:
  bool prepare() override {
    // createView() hands over one reference, which close() releases. The frame is set before
    // attached(), so that the view can register its timers and descriptors while it opens.
    view_ = plugin_.controller().createView(vst::ViewType::kEditor);
    if (view_ == nullptr) return false;
    view_->setFrame(&run_loop_);
    return true;
  }

  bool attach(std::uintptr_t parent) override {
    return view_->attached(reinterpret_cast<void*>(parent), kVst3PlatformType) == sb::kResultOk;
  }

 private:
  PlugFrame run_loop_;  // before the plug-in: the view's registrations end first
  Vst3Plugin plugin_;
  sb::IPlugView* view_ = nullptr;
};

}  // namespace

std::unique_ptr<HostedEditor> HostedEditor::make(Format format, bool host_timers) {
  if (format == Format::Clap) {
    ClapHostOffers offers;
    offers.timer_support = host_timers;
    return std::make_unique<ClapHostedEditor>(offers);
  }
  return std::make_unique<Vst3HostedEditor>();
}

bool HostedEditor::open(int x, int y, bool shown) {
  close();
  if (!prepare()) return false;
  const Size wanted = size();
  parent_ = std::make_unique<HostParent>(wanted.first, wanted.second, x, y);
  // show() is skipped when the caller wants the editor hidden or attach() has failed. A failure
  // here ends the gui or view that prepare() made.
  if (attach(parent_->window()) && (!shown || show(true))) return true;
  close();
  return false;
}

void HostedEditor::turn() {
#ifdef _WIN32
  pump_messages();
#endif
  frame();
  if (serve_) serve_();
}

void HostedEditor::pump(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // Turns at least once, even for a zero duration. With 40 ms, turns start at about 0, 16 and 32
  // ms and the call returns near 48 ms.
  do {
    turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  } while (std::chrono::steady_clock::now() < end);
}

bool HostedEditor::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // done is asked after each turn, not before the first. A limit of zero gives no turn, just the
  // check at the end, which also catches a condition met during the last sleep.
  while (std::chrono::steady_clock::now() < end) {
    turn();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return done();
}

}  // namespace zelvo::test
