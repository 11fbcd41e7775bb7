#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "clap/ext/gui.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "formats/clap_posix_fd_support.h"
#include "formats/editor_session.h"
#include "formats/instance_core.h"
#include "platform/frame_timer.h"

namespace zelvo::formats::clap {

// An instance's editor as CLAP's gui extension: one window embedded in the host's
// (x11; win32 on Windows; never floating), offered to every host. Its frames come
// from a timer of the host's timer-support, with the window's display connection
// also watched through posix-fd-support where the host offers it; without
// timer-support, from a timer of the GUI thread's own where the system has one
// (Windows). `create` asks the host for these: elsewhere a host without timers
// could never have a frame drawn, and its create is refused. The window shows
// from `show` to `hide`, as CLAP has it.
//
// Every call comes on the host's main thread; calls from elsewhere are refused.
class ClapGui {
 public:
  explicit ClapGui(InstanceCore& core) : core_(core) {}
  ~ClapGui() { destroy(); }
  ClapGui(const ClapGui&) = delete;
  ClapGui& operator=(const ClapGui&) = delete;

  // The plug-in's extensions, which find the gui through the instance.
  static const clap_plugin_gui_t kGuiExtension;
  static const clap_plugin_timer_support_t kTimerExtension;
  static const clap_plugin_posix_fd_support_t kFdExtension;

  // From the plug-in's init, once the host's extensions can be asked for.
  void connect(const clap_host_t* host, const clap_host_thread_check_t* threads);

  // clap.gui
  bool is_api_supported(const char* api, bool is_floating) const;
  bool get_preferred_api(const char** api, bool* is_floating) const;
  bool create(const char* api, bool is_floating);
  void destroy();
  bool set_scale(double scale);
  bool get_size(std::uint32_t* width, std::uint32_t* height) const;
  bool adjust_size(std::uint32_t* width, std::uint32_t* height) const;
  bool set_size(std::uint32_t width, std::uint32_t height);
  bool set_parent(const clap_window_t* window);
  bool set_visible(bool visible);

  // clap.timer-support, clap.posix-fd-support
  void on_timer(clap_id timer_id);
  void on_fd(int fd);

  bool on_main_thread() const;

 private:
  // The host's timer-support, posix-fd-support and gui, asked for at create.
  void find_host_extensions();
  bool start_frames();
  void stop_frames();
  // One frame; a window that closed itself (its parent gone) ends the frames and
  // is reported to the host as lost.
  void frame();
  static void own_timer_fired(void* gui);
  bool request_resize(params::EditorSize::Size size) const;

  InstanceCore& core_;
  const clap_host_t* host_ = nullptr;
  const clap_host_gui_t* host_gui_ = nullptr;  // may stay null: no resizes asked for
  const clap_host_timer_support_t* host_timers_ = nullptr;
  const clap_host_posix_fd_support_t* host_fds_ = nullptr;
  const clap_host_thread_check_t* host_threads_ = nullptr;
  std::unique_ptr<EditorSession> session_;           // between create and destroy
  std::optional<clap_id> timer_;                     // while the window is open
  std::unique_ptr<platform::FrameTimer> own_timer_;  // instead, for hosts without timer-support
  int watched_fd_ = -1;
};

}  // namespace zelvo::formats::clap
