#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "clap/events.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/thread-check.h"
#include "clap/host.h"
#include "clap/plugin.h"
#include "clap/stream.h"
#include "formats/clap_gui.h"
#include "formats/clap_presets_abi.h"
#include "formats/instance_core.h"
#include "params/plugin.h"

namespace zelvo::formats::clap {

// One plug-in instance as a CLAP host sees it: CLAP's calls translated into the
// instance core's. Main-thread calls (activation, parameter info and texts, state)
// and audio-thread calls (process, reset, flush while active) follow CLAP's
// threading rules; what they share lives in the core.
//
// Editor gestures reach the host as output events of the next process or flush;
// while the host is not processing, the instance asks it for a flush. The editor's
// window is the gui's (see clap_gui.h).
class ClapInstance final : private GestureListener {
 public:
  ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
               const params::PluginDescription& description, const params::PresetCatalog* presets,
               std::unique_ptr<params::Plugin> plugin);
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap_plugin_t* clap() const { return &clap_; }
  // The instance behind a plug-in pointer this library made (for in-process tests
  // and future glue, such as the editor's).
  static ClapInstance& of(const clap_plugin_t* plugin);
  InstanceCore& core() { return core_; }
  ClapGui& gui() { return gui_; }

 private:
  // clap_plugin
  static bool init(const clap_plugin_t* plugin);
  static void destroy(const clap_plugin_t* plugin);
  static bool activate(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames,
                       uint32_t max_frames);
  static void deactivate(const clap_plugin_t* plugin);
  static bool start_processing(const clap_plugin_t* plugin);
  static void stop_processing(const clap_plugin_t* plugin);
  static void reset(const clap_plugin_t* plugin);
  static clap_process_status process(const clap_plugin_t* plugin, const clap_process_t* process);
  static const void* get_extension(const clap_plugin_t* plugin, const char* id);
  static void on_main_thread(const clap_plugin_t* plugin);

  // clap.params
  static uint32_t params_count(const clap_plugin_t* plugin);
  static bool params_get_info(const clap_plugin_t* plugin, uint32_t index, clap_param_info_t* info);
  static bool params_get_value(const clap_plugin_t* plugin, clap_id id, double* value);
  static bool params_value_to_text(const clap_plugin_t* plugin, clap_id id, double value,
                                   char* display, uint32_t size);
  static bool params_text_to_value(const clap_plugin_t* plugin, clap_id id, const char* display,
                                   double* value);
  static void params_flush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                           const clap_output_events_t* out);

  // clap.state
  static bool state_save(const clap_plugin_t* plugin, const clap_ostream_t* stream);
  static bool state_load(const clap_plugin_t* plugin, const clap_istream_t* stream);

  // clap.preset-load: a preset the host's browser found through the library's
  // preset discovery factory.
  static bool preset_load_from_location(const clap_plugin_t* plugin, uint32_t location_kind,
                                        const char* location, const char* load_key);

  // clap.audio-ports, clap.note-ports, clap.latency
  static uint32_t audio_ports_count(const clap_plugin_t* plugin, bool is_input);
  static bool audio_ports_get(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                              clap_audio_port_info_t* info);
  static uint32_t note_ports_count(const clap_plugin_t* plugin, bool is_input);
  static bool note_ports_get(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                             clap_note_port_info_t* info);
  static uint32_t latency_get(const clap_plugin_t* plugin);

  // Gathers the events of a list into `events`, or, when it is null (a flush),
  // applies its parameter events at once.
  void read_events(const clap_input_events_t* in, BlockEvents* events);
  std::optional<params::NoteEvent> param_value_event(const clap_event_param_value_t& event);
  std::optional<params::NoteEvent> param_mod_event(const clap_event_param_mod_t& event);
  static void take_param_event(const std::optional<params::NoteEvent>& event, BlockEvents* events);

  // The waiting editor gestures as output events, in order.
  void write_gestures(const clap_output_events_t* out);
  void on_gesture_queued() override;
  // Tells the host that a state load changed parameter values, on the main thread.
  void announce_new_values();
  bool on_main_thread_now() const;

  clap_plugin_t clap_;
  const clap_host_t* host_;
  const clap_host_params_t* host_params_ = nullptr;         // from init; may stay null
  const clap_host_thread_check_t* host_threads_ = nullptr;  // from init; may stay null
  const clap_host_preset_load_t* host_presets_ = nullptr;   // from init; may stay null
  const params::PluginDescription& description_;
  const params::PresetCatalog* presets_;
  InstanceCore core_;
  ClapGui gui_{core_};  // after the core, whose editor it shows: it goes first
  // Between start_processing and stop_processing; written on the audio thread.
  std::atomic<bool> processing_{false};
  std::atomic<bool> rescan_pending_{false};
};

}  // namespace zelvo::formats::clap
