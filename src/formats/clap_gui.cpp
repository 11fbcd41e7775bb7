/*
 * Connects CLAP's gui, timer and descriptor callbacks to an EditorSession. Callbacks that need the
 * instance look up its ClapGui and go no further off the main thread. create() makes a hidden
 * session, set_parent() opens its window and starts the frames, and timer ticks and connection
 * input both end in frame(). Frames come from the host's timer, helped by a watch on the display
 * connection where the host offers one, or else from a FrameTimer of our own. stop_frames() has to
 * run before the session closes.
 */
#include "formats/clap_gui.h"

#include <cstring>

#include "formats/clap_instance.h"

namespace zelvo::formats::clap {

using params::EditorSize;
using platform::FrameTimer;

namespace {

#if defined(_WIN32)
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif

// The gui of the instance behind a plug-in pointer, when called on the main thread.
ClapGui* gui_of(const clap_plugin_t* plugin) {
  ClapGui& gui = ClapInstance::of(plugin).gui();
  // On null the callbacks answer false or return at once, so a call the host itself places on
  // another thread leaves the session alone.
  return gui.on_main_thread() ? &gui : nullptr;
}

bool gui_is_api_supported(const clap_plugin_t* plugin, const char* api, bool is_floating) {
  const ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->is_api_supported(api, is_floating);
}

bool gui_get_preferred_api(const clap_plugin_t* plugin, const char** api, bool* is_floating) {
  const ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->get_preferred_api(api, is_floating);
}

bool gui_create(const clap_plugin_t* plugin, const char* api, bool is_floating) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->create(api, is_floating);
}

void gui_destroy(const clap_plugin_t* plugin) {
  if (ClapGui* gui = gui_of(plugin)) gui->destroy();
}

bool gui_set_scale(const clap_plugin_t* plugin, double scale) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->set_scale(scale);
}

bool gui_get_size(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) {
  const ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->get_size(width, height);
}

// Needs no session, so the answer is the same before create() and after it.
bool gui_can_resize(const clap_plugin_t*) { return true; }

bool gui_get_resize_hints(const clap_plugin_t*, clap_gui_resize_hints_t* hints) {
  if (hints == nullptr) return false;
  // Any size from the minimum up, in whole pixels, at any aspect.
  *hints = {true, true, false, 0, 0};
  return true;
}

bool gui_adjust_size(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) {
  const ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->adjust_size(width, height);
}

bool gui_set_size(const clap_plugin_t* plugin, uint32_t width, uint32_t height) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->set_size(width, height);
}

bool gui_set_parent(const clap_plugin_t* plugin, const clap_window_t* window) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->set_parent(window);
}

// The window is always embedded: there is nothing to keep above another window.
bool gui_set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }

// An embedded window has no title bar to show it in.
void gui_suggest_title(const clap_plugin_t*, const char*) {}

bool gui_show(const clap_plugin_t* plugin) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->set_visible(true);
}

bool gui_hide(const clap_plugin_t* plugin) {
  ClapGui* gui = gui_of(plugin);
  return gui != nullptr && gui->set_visible(false);
}

void timer_on_timer(const clap_plugin_t* plugin, clap_id timer_id) {
  if (ClapGui* gui = gui_of(plugin)) gui->on_timer(timer_id);
}

// The flags are not looked at, because start_frames() registers the descriptor for reading alone.
void fd_on_fd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t) {
  if (ClapGui* gui = gui_of(plugin)) gui->on_fd(fd);
}

}  // namespace

// The entries are matched by position to the members of CLAP's struct. Several share a signature,
// such as show and hide, so swapping two would still compile.
const clap_plugin_gui_t ClapGui::kGuiExtension = {&gui_is_api_supported,
                                                  &gui_get_preferred_api,
                                                  &gui_create,
                                                  &gui_destroy,
                                                  &gui_set_scale,
                                                  &gui_get_size,
                                                  &gui_can_resize,
                                                  &gui_get_resize_hints,
                                                  &gui_adjust_size,
                                                  &gui_set_size,
                                                  &gui_set_parent,
                                                  &gui_set_transient,
                                                  &gui_suggest_title,
                                                  &gui_show,
                                                  &gui_hide};
const clap_plugin_timer_support_t ClapGui::kTimerExtension = {&timer_on_timer};
const clap_plugin_posix_fd_support_t ClapGui::kFdExtension = {&fd_on_fd};

// Only stores the pointers; the host's extensions are asked for in create(). `threads` may be
// null, which on_main_thread() allows for.
void ClapGui::connect(const clap_host_t* host, const clap_host_thread_check_t* threads) {
  host_ = host;
  host_threads_ = threads;
}

void ClapGui::find_host_extensions() {
  // Cleared first, so that an extension the host does not offer this time is not left over from an
  // earlier create().
  host_timers_ = nullptr;
  host_gui_ = nullptr;
  host_fds_ = nullptr;
  if (host_ == nullptr || host_->get_extension == nullptr) return;
  const clap_host_t* host = host_;
  const auto* timers = static_cast<const clap_host_timer_support_t*>(
      host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
  // Taken only with both functions present: stop_frames() calls unregister_timer without testing
  // it, and a timer that could not be removed would go on firing.
  if (timers != nullptr && timers->register_timer != nullptr &&
      timers->unregister_timer != nullptr) {
    host_timers_ = timers;
  }
  const auto* gui = static_cast<const clap_host_gui_t*>(host->get_extension(host, CLAP_EXT_GUI));
  // Taken even if incomplete, since its functions are each tested where they are called.
  if (gui != nullptr) host_gui_ = gui;
  const auto* fds = static_cast<const clap_host_posix_fd_support_t*>(
      host->get_extension(host, CLAP_EXT_POSIX_FD_SUPPORT));
  if (fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr) {
    host_fds_ = fds;
  }
}

bool ClapGui::on_main_thread() const {
  // A host that cannot tell is taken at its word that it calls on the main thread.
  return host_threads_ == nullptr || host_threads_->is_main_thread(host_);
}

bool ClapGui::is_api_supported(const char* api, bool is_floating) const {
  return !is_floating && api != nullptr && std::strcmp(api, kWindowApi) == 0;
}

bool ClapGui::get_preferred_api(const char** api, bool* is_floating) const {
  if (api == nullptr || is_floating == nullptr) return false;
  *api = kWindowApi;
  *is_floating = false;
  return true;
}

bool ClapGui::create(const char* api, bool is_floating) {
  // A second create() without a destroy() between is refused, so a session that may have an open
  // window is not replaced.
  if (!is_api_supported(api, is_floating) || session_ != nullptr) return false;
  find_host_extensions();
  // With neither kind of timer nothing would drive frame(), and the window would stay blank and
  // deaf. Failing here tells the host before any session exists.
  if (host_timers_ == nullptr && !FrameTimer::available()) return false;
  // The callback captures `this`, so the ClapGui must stay at its address for as long as the
  // session lives.
  session_ = std::make_unique<EditorSession>(
      core_, [this](EditorSize::Size size) { return request_resize(size); });
  // Not on the screen before show.
  session_->set_visible(false);
  return true;
}

void ClapGui::destroy() {
  // Frames stop first: frame() uses session_ without a null test, and the host must let go of the
  // descriptor before its connection closes.
  stop_frames();
  session_.reset();
}

bool ClapGui::set_scale(double scale) { return session_ != nullptr && session_->set_scale(scale); }

bool ClapGui::get_size(std::uint32_t* width, std::uint32_t* height) const {
  if (session_ == nullptr || width == nullptr || height == nullptr) return false;
  const EditorSize::Size size = session_->size();
  *width = size.width;
  *height = size.height;
  return true;
}

bool ClapGui::adjust_size(std::uint32_t* width, std::uint32_t* height) const {
  if (session_ == nullptr || width == nullptr || height == nullptr) return false;
  // The host's proposal comes in through the same pointers that carry the answer out, so both are
  // read before either is written.
  const EditorSize::Size size = session_->adjusted({*width, *height});
  *width = size.width;
  *height = size.height;
  return true;
}

bool ClapGui::set_size(std::uint32_t width, std::uint32_t height) {
  return session_ != nullptr && session_->set_size({width, height});
}

bool ClapGui::set_parent(const clap_window_t* window) {
  // The api is checked before the handle is read, because it decides what kind of handle the
  // window holds.
  if (session_ == nullptr || window == nullptr || window->api == nullptr ||
      std::strcmp(window->api, kWindowApi) != 0) {
    return false;
  }
  // A second parent moves the window: the old one closes first.
  stop_frames();
  session_->close();
  // Opening alone is not enough, as a window without frames would neither draw nor take events. If
  // either step fails, both are undone and the session stays, closed, for another try.
  if (session_->open(window->uptr) && start_frames()) return true;
  stop_frames();
  session_->close();
  return false;
}

// Needs a session but no parent, so the host may show or hide before set_parent() as well.
bool ClapGui::set_visible(bool visible) {
  if (session_ == nullptr) return false;
  session_->set_visible(visible);
  return true;
}

bool ClapGui::start_frames() {
  if (host_timers_ == nullptr) {
    // `this` comes back as the argument of own_timer_fired(). No descriptor is watched on this
    // path; the timer alone brings the events in.
    own_timer_ = FrameTimer::start(EditorSession::kFrameInterval, &ClapGui::own_timer_fired, this);
    return own_timer_ != nullptr;
  }
  clap_id id = CLAP_INVALID_ID;
  const auto period = static_cast<uint32_t>(EditorSession::kFrameInterval.count());
  if (!host_timers_->register_timer(host_, period, &id)) return false;
  // Stored only once the host has accepted the timer, so that stop_frames() unregisters exactly
  // what was registered.
  timer_ = id;
  const int fd = session_->connection_fd();
  // The watch is an extra that brings input in sooner than the next tick. If the host lacks it or
  // refuses, the timer still does the work, so the result is true either way.
  if (host_fds_ != nullptr && fd >= 0 && host_fds_->register_fd(host_, fd, CLAP_POSIX_FD_READ)) {
    watched_fd_ = fd;
  }
  return true;
}

// May be called at any time, also twice or after a start that failed halfway: each part is
// released only if it is held and is then marked as gone. A set timer_ or watched_fd_ implies that
// the matching host extension was found.
void ClapGui::stop_frames() {
  own_timer_.reset();
  if (timer_) host_timers_->unregister_timer(host_, *timer_);
  timer_.reset();
  if (watched_fd_ >= 0) host_fds_->unregister_fd(host_, watched_fd_);
  watched_fd_ = -1;
}

void ClapGui::on_timer(clap_id timer_id) {
  // A tick that arrives after stop_frames() finds timer_ empty and is dropped, so it cannot reach
  // a session that is gone.
  if (timer_ && *timer_ == timer_id) frame();
}

void ClapGui::own_timer_fired(void* gui) { static_cast<ClapGui*>(gui)->frame(); }

void ClapGui::on_fd(int fd) {
  // The first test matters once nothing is watched: watched_fd_ is then -1, and a descriptor of -1
  // would compare equal.
  if (watched_fd_ >= 0 && fd == watched_fd_) frame();
}

void ClapGui::frame() {
  session_->tick();
  // The tick itself closes the window when it finds it destroyed along with its parent. That is
  // the case handled below; the session object stays until destroy().
  if (session_->is_open()) return;
  stop_frames();
  // Last: the host may destroy the gui from inside.
  if (host_gui_ != nullptr && host_gui_->closed != nullptr) host_gui_->closed(host_, true);
}

bool ClapGui::request_resize(EditorSize::Size size) const {
  // False when the host has no gui extension or no such function, which the session sees just like
  // a refusal.
  return host_gui_ != nullptr && host_gui_->request_resize != nullptr &&
         host_gui_->request_resize(host_, size.width, size.height);
}

}  // namespace zelvo::formats::clap
