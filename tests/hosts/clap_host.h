#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "formats/clap_posix_fd_support.h"
#include "formats/clap_presets_abi.h"

namespace zelvo::test {

inline constexpr const char* kClapId = "example.taluvane.zelvo";

// The built CLAP library, loaded once, with its entry initialized.
struct ClapLibrary {
  const clap_plugin_entry_t* entry = nullptr;
  const clap_plugin_factory_t* factory = nullptr;
  std::string error;  // why loading failed
};
const ClapLibrary& clap_library();

// A parameter event or gesture a plug-in sent to the host (gestures have no value).
struct ClapOutputEvent {
  std::uint16_t type;
  clap_id param_id;
  double value = 0.0;
  bool operator==(const ClapOutputEvent&) const = default;
};

// The extensions a test host offers.
struct ClapHostOffers {
  bool timer_support = true;
  bool posix_fd_support = true;
  bool gui = true;
  bool params = true;
  bool thread_check = true;
  bool preset_load = true;
};
// A plug-in scanner's host (Qtractor's): get_extension answers null for every id.
inline constexpr ClapHostOffers kBareHost{.timer_support = false,
                                          .posix_fd_support = false,
                                          .gui = false,
                                          .params = false,
                                          .thread_check = false,
                                          .preset_load = false};

// A timer or file descriptor the plug-in registered.
struct ClapTimer {
  clap_id id;
  std::uint32_t period_ms;
};
struct ClapFd {
  int fd;
  clap_posix_fd_flags_t flags;
};

// The host object of one plug-in instance. It offers what `ClapHostOffers` says
// of clap.params (rescan, clear, request_flush), clap.thread-check (the thread
// that made it being the main thread), clap.timer-support, clap.posix-fd-support,
// clap.gui and clap.preset-load; it records what the plug-in asks of it and sends
// it, from any thread.
class ClapTestHost {
 public:
  // Output events past this many are refused, so that recording never allocates.
  static constexpr std::size_t kEventCapacity = 8192;

  explicit ClapTestHost(ClapHostOffers offers = {});
  ClapTestHost(const ClapTestHost&) = delete;
  ClapTestHost& operator=(const ClapTestHost&) = delete;

  const clap_host_t* host() const { return &host_; }
  // The output event list a process or flush call hands the plug-in.
  const clap_output_events_t* output() const { return &output_; }

  std::vector<ClapOutputEvent> events() const;
  std::vector<clap_param_rescan_flags> rescans() const;
  int flush_requests() const;
  int callback_requests() const;
  int clears() const;
  // The messages of clap_host_preset_load.on_error.
  std::vector<std::string> preset_errors() const;
  void forget();  // starts the records afresh

  // What the plug-in's gui has registered and asked for.
  std::vector<ClapTimer> timers() const;
  std::vector<ClapFd> fds() const;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests() const;
  int closed_reports() const;  // clap_host_gui.closed(was_destroyed = true)
  // What request_resize answers; when it grants a size, this is told of it first
  // (a host resizes its window there).
  void answer_resizes(bool grant, std::function<void(std::uint32_t, std::uint32_t)> resize = {});
  bool refuse_timers = false;  // register_timer fails

 private:
  static ClapTestHost& of(const clap_host_t* host);
  static const void* get_extension(const clap_host_t* host, const char* id);
  static void request_callback(const clap_host_t* host);
  static void request_nothing(const clap_host_t* host);
  static void rescan(const clap_host_t* host, clap_param_rescan_flags flags);
  static void clear(const clap_host_t* host, clap_id id, clap_param_clear_flags flags);
  static void request_flush(const clap_host_t* host);
  static bool is_main_thread(const clap_host_t* host);
  static bool is_audio_thread(const clap_host_t* host);
  static bool try_push(const clap_output_events_t* list, const clap_event_header_t* event);
  static bool register_timer(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
  static bool unregister_timer(const clap_host_t* host, clap_id timer_id);
  static bool register_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool modify_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool unregister_fd(const clap_host_t* host, int fd);
  static void resize_hints_changed(const clap_host_t* host);
  static bool request_resize(const clap_host_t* host, uint32_t width, uint32_t height);
  static bool request_show(const clap_host_t* host);
  static bool request_hide(const clap_host_t* host);
  static void closed(const clap_host_t* host, bool was_destroyed);
  static void preset_error(const clap_host_t* host, uint32_t kind, const char* location,
                           const char* load_key, int32_t os_error, const char* message);
  static void preset_loaded(const clap_host_t* host, uint32_t kind, const char* location,
                            const char* load_key);

  clap_host_t host_;
  ClapHostOffers offers_;
  clap_output_events_t output_;
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::vector<ClapOutputEvent> events_;  // reserved up front
  std::vector<clap_param_rescan_flags> rescans_;
  int flush_requests_ = 0;
  int callback_requests_ = 0;
  int clears_ = 0;
  clap_id next_timer_ = 1;
  std::vector<ClapTimer> timers_;
  std::vector<ClapFd> fds_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests_;
  bool grant_resizes_ = true;
  std::function<void(std::uint32_t, std::uint32_t)> on_resize_;
  int closed_reports_ = 0;
  std::vector<std::string> preset_errors_;
};

// A host object for calls that need one but no instance of their own.
const clap_host_t* clap_test_host();

// An input event list as a host fills one for a block.
class ClapEvents {
 public:
  ClapEvents() = default;
  ClapEvents(const ClapEvents&) = delete;  // the list points back at its owner
  ClapEvents& operator=(const ClapEvents&) = delete;

  void note_on(std::uint32_t time, int key, double velocity, int channel = 0);
  void note_off(std::uint32_t time, int key, int channel = 0);
  void midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  void param_value(std::uint32_t time, clap_id id, double value);
  void param_mod(std::uint32_t time, clap_id id, double amount);
  // A transport change within the block, with a tempo (bpm) or without one.
  void transport(std::uint32_t time, std::optional<double> tempo);
  // Any event, given as a full record (for other event spaces and odd sizes).
  void raw(const clap_event_header_t& header, std::size_t record_size);
  void clear() { events_.clear(); }
  std::size_t size() const { return events_.size(); }

  const clap_input_events_t* list() const { return &list_; }

 private:
  union Record {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t value;
    clap_event_param_mod_t mod;
    clap_event_transport_t transport;
    unsigned char bytes[128];
  };
  static uint32_t size_of(const clap_input_events_t* list);
  static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

  std::vector<Record> events_;
  clap_input_events_t list_{this, &size_of, &get};
};

// A plug-in instance driven through the calls a DAW makes, made by the built
// library's factory unless another (such as an in-process one) is given.
class ClapPlugin {
 public:
  explicit ClapPlugin(const char* id = kClapId, const clap_plugin_factory_t* factory = nullptr,
                      ClapHostOffers offers = {});
  ~ClapPlugin();
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  bool created() const { return plugin_ != nullptr; }
  const clap_plugin_t* raw() const { return plugin_; }
  template <typename Extension>
  const Extension* extension(const char* id) const {
    return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
  }
  const clap_plugin_params_t& params() const { return *params_; }

  const ClapTestHost& host() const { return host_; }
  ClapTestHost& host() { return host_; }

  // Activates and starts processing.
  bool activate(double sample_rate, std::uint32_t max_frames);
  void deactivate();
  // Between the two, the host is active but not processing.
  void stop_processing();
  void start_processing();
  void on_main_thread();

  // The gui extension (null when not offered) and the host's loop around it: the
  // registered timers fire once each, the registered fds that are readable are
  // reported.
  const clap_plugin_gui_t* gui() const;
  void run_timers();
  void run_fds();
  // The instance goes, as a host destroys it (also with its gui open).
  void destroy();

  // One block into `outputs` (channel pointers); nullptr outputs give no audio buffer.
  // The transport, when given, holds the tempo (bpm) when there is one.
  clap_process_status process(float* const* outputs, std::uint32_t channels, std::uint32_t frames,
                              const ClapEvents& events, std::optional<double> tempo = std::nullopt,
                              bool transport = false);
  // The same with the port's buffers in double precision (data64).
  clap_process_status process64(double* const* outputs, std::uint32_t channels,
                                std::uint32_t frames, const ClapEvents& events,
                                std::optional<double> tempo = std::nullopt, bool transport = false);
  void flush(const ClapEvents& events);

  // The state through streams that move at most `chunk` bytes per call.
  std::optional<std::string> save_state(std::size_t chunk = 1 << 20) const;
  bool load_state(std::string_view bytes, std::size_t chunk = 1 << 20);
  // clap.preset-load's from_location; nothing when the extension is not offered.
  std::optional<bool> load_preset(std::uint32_t kind, const char* location, const char* load_key);

  // Parameter helpers by numeric id; values are host values.
  double value(clap_id id) const;
  std::optional<std::string> text(clap_id id, double value) const;
  std::optional<double> parse(clap_id id, const char* text) const;
  std::optional<clap_param_info_t> info_at(std::uint32_t index) const;

 private:
  clap_process_status process(clap_audio_buffer_t* port, std::uint32_t frames,
                              const ClapEvents& events, std::optional<double> tempo,
                              bool transport);

  ClapTestHost host_;
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  bool active_ = false;
  bool processing_ = false;
};

}  // namespace zelvo::test
