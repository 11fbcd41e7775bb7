#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/latency.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"

namespace zelvo::test {

inline constexpr const char* kClapId = "example.taluvane.zelvo";

// The built CLAP library, loaded once, with its entry initialized.
struct ClapLibrary {
  const clap_plugin_entry_t* entry = nullptr;
  const clap_plugin_factory_t* factory = nullptr;
  std::string error;  // why loading failed
};
const ClapLibrary& clap_library();

// The host object handed to plug-ins: a host with no extensions of its own.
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
    unsigned char bytes[128];
  };
  static uint32_t size_of(const clap_input_events_t* list);
  static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

  std::vector<Record> events_;
  clap_input_events_t list_{this, &size_of, &get};
};

// A plug-in instance driven through the calls a DAW makes.
class ClapPlugin {
 public:
  explicit ClapPlugin(const char* id = kClapId);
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

  bool activate(double sample_rate, std::uint32_t max_frames);
  void deactivate();

  // One block into `outputs` (channel pointers); nullptr outputs give no audio buffer.
  clap_process_status process(float* const* outputs, std::uint32_t channels, std::uint32_t frames,
                              const ClapEvents& events);
  void flush(const ClapEvents& events);

  // The state through streams that move at most `chunk` bytes per call.
  std::optional<std::string> save_state(std::size_t chunk = 1 << 20) const;
  bool load_state(std::string_view bytes, std::size_t chunk = 1 << 20);

  // Parameter helpers by numeric id; values are host values.
  double value(clap_id id) const;
  std::optional<std::string> text(clap_id id, double value) const;
  std::optional<double> parse(clap_id id, const char* text) const;
  std::optional<clap_param_info_t> info_at(std::uint32_t index) const;

 private:
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  bool active_ = false;
  bool processing_ = false;
};

}  // namespace zelvo::test
