/*
 * Turns the C function calls of a CLAP host into calls on the instance core, and the core's
 * results back into CLAP's structs. The host holds a table of static functions, and those that
 * need the instance recover it from the plug-in pointer with `of`. `init` has to run first, since
 * it collects the host extensions that later calls test for null. Blocks and parameter flushes
 * share one path: `read_events` takes the host's events in, then `write_gestures` sends the
 * editor's gestures out. Two atomic flags, `processing_` and `rescan_pending_`, carry work between
 * threads, and `on_main_thread` picks up what another thread could not ask of the host itself.
 */
#include "formats/clap_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/denormals.h"
#include "clap/ext/latency.h"
#include "clap/ext/state.h"
#include "formats/host_text.h"
#include "platform/path_text.h"

namespace zelvo::formats::clap {

using params::NoteEvent;
using params::Param;
using params::ParamGesture;
using params::Plugin;
using params::PluginDescription;

namespace {

// Audio ports and note ports are separate lists in CLAP, so both may use id 0. Hosts store port
// ids with their projects, so these have to stay as they are.
constexpr clap_id kOutputPortId = 0;
constexpr clap_id kNoteInputPortId = 0;

// Continuous parameters travel as normalized values, stepped ones as whole steps.
double host_value(const Param& param) {
  // A stepped parameter standing at 3 is reported as 3.0, a continuous one at normalized 0.5 as
  // 0.5. Modulation is left out because the host keeps it apart from the value; reporting the
  // modulated value would make the host take the offset for the setting itself.
  return is_stepped(param) ? param.unmodulated_plain() : param.unmodulated_normalized();
}

// The way back from `host_value`, for turning a host's number into text. It does no check for NaN
// or infinity, so the caller has to reject those first.
float plain_from_host(const Param& param, double value) {
  const auto v = static_cast<float>(value);
  return is_stepped(param) ? param.clamp_plain(v) : param.normalized_to_plain(v);
}

// A host value as the event that sets the parameter to it.
NoteEvent value_event(std::uint32_t time, Param& param, double value) {
  // NaN must be filtered out before this point, as `param_value_event` does: `std::clamp` passes
  // NaN through. For a continuous parameter 1.2 becomes 1.0 and -0.1 becomes 0.0.
  if (is_stepped(param)) return NoteEvent::param_plain(time, param, static_cast<float>(value));
  return NoteEvent::param_normalized(time, param, static_cast<float>(std::clamp(value, 0.0, 1.0)));
}

// Gives null for an event shorter than its struct, so that no field past its end is read; a longer
// one is accepted. The size is all that is checked, so the caller must have matched space and type
// before.
template <typename Event>
const Event* as(const clap_event_header_t* header) {
  return header->size >= sizeof(Event) ? reinterpret_cast<const Event*>(header) : nullptr;
}

float midi_7bit(std::uint8_t value) { return static_cast<float>(value & 0x7F) / 127.0f; }

// A MIDI 1.0 channel message as the engine's event, if it is one the engine reads.
void push_midi(BlockEvents& events, std::uint32_t time, const std::uint8_t data[3]) {
  // Drops the channel in the low four bits, so messages on all sixteen channels are treated alike:
  // 0x93 is read as 0x90, a note-on.
  const std::uint8_t status = data[0] & 0xF0;
  // The first data byte, which is the key for notes but the controller number for 0xB0.
  const auto key = static_cast<std::uint8_t>(data[1] & 0x7F);
  switch (status) {
    case 0x90:
      // A note-on with velocity 0 is a note-off.
      if ((data[2] & 0x7F) == 0) {
        events.push(NoteEvent::note_off(time, key));
      } else {
        events.push(NoteEvent::note_on(time, key, midi_7bit(data[2])));
      }
      break;
    case 0x80:
      events.push(NoteEvent::note_off(time, key));
      break;
    case 0xB0:
      events.push(NoteEvent::control_change(time, key, midi_7bit(data[2])));
      break;
    case 0xE0: {
      // MIDI sends the low seven bits first. The centre position, bytes 0x00 and 0x40, gives 64 *
      // 128 = 8192 and so about 0.5 after the division; the extremes 0 and 16383 give 0.0 and 1.0.
      const int bend = ((data[2] & 0x7F) << 7) | (data[1] & 0x7F);
      events.push(NoteEvent::pitch_bend(time, static_cast<float>(bend) / 16383.0f));
      break;
    }
    // Other messages, such as program change and aftertouch, are dropped.
    default:
      break;
  }
}

// Has to pass before a key is narrowed to eight bits: CLAP uses -1 as a wildcard, which would turn
// into 255. Note events with such a key are skipped.
bool valid_key(int key) { return key >= 0 && key <= 127; }

// The second field is the time. Zero puts the output events at the start of the block, which also
// keeps them in the time order CLAP asks of an output list.
clap_event_header_t output_header(std::uint32_t size, std::uint16_t type) {
  return {size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

// One gesture step as the output event CLAP has for it.
void push_gesture(const clap_output_events_t& out, const ParamGesture& gesture) {
  const clap_id id = gesture.param->numeric_id();
  if (gesture.kind == ParamGesture::Kind::Value) {
    clap_event_param_value_t event{};
    event.header = output_header(sizeof event, CLAP_EVENT_PARAM_VALUE);
    // The id alone names the parameter here. The cookie stays null, just as `params_get_info`
    // hands out none, and the -1 in note, port, channel and key makes the value apply to the
    // parameter as a whole rather than to one voice.
    event.param_id = id;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    // The host value of that moment, as params_get_value reports it.
    event.value = is_stepped(*gesture.param) ? gesture.plain : gesture.normalized;
    out.try_push(&out, &event.header);
  } else {
    // Begin and end share one struct and differ only in the header's type.
    clap_event_param_gesture_t event{};
    event.header = output_header(sizeof event, gesture.kind == ParamGesture::Kind::Begin
                                                   ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                   : CLAP_EVENT_PARAM_GESTURE_END);
    event.param_id = id;
    out.try_push(&out, &event.header);
  }
}

}  // namespace

// The function pointers must stand in the order of `clap_plugin_t`. `this` is stored as the
// plug-in data, so the object must stay at its address. The core receives the instance as its
// gesture listener while `gui_` and `processing_`, declared after it, are not yet constructed, so
// it must not call back from its constructor.
ClapInstance::ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor,
                           const PluginDescription& description,
                           const params::PresetCatalog* presets, std::unique_ptr<Plugin> plugin)
    : clap_{descriptor,
            this,
            &init,
            &destroy,
            &activate,
            &deactivate,
            &start_processing,
            &stop_processing,
            &reset,
            &process,
            &get_extension,
            &on_main_thread},
      host_(host),
      description_(description),
      presets_(presets),
      core_(std::move(plugin), *this) {}

// The cast is unchecked: the pointer must come from an instance of this class.
ClapInstance& ClapInstance::of(const clap_plugin_t* plugin) {
  return *static_cast<ClapInstance*>(plugin->plugin_data);
}

bool ClapInstance::init(const clap_plugin_t* plugin) {
  // CLAP hands out the host's extensions from init on, not before.
  ClapInstance& instance = of(plugin);
  const clap_host_t* host = instance.host_;
  if (host->get_extension != nullptr) {
    const auto* params =
        static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
    // Kept only if both functions used later are present, so the rest of the code needs to test
    // just the one pointer. The same holds for the two extensions below.
    if (params != nullptr && params->rescan != nullptr && params->request_flush != nullptr) {
      instance.host_params_ = params;
    }
    const auto* threads = static_cast<const clap_host_thread_check_t*>(
        host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    if (threads != nullptr && threads->is_main_thread != nullptr) instance.host_threads_ = threads;
    // The ids are tried in the order of the list, and the first one the host answers with a usable
    // table wins.
    for (const char* id : kPresetLoadIds) {
      const auto* presets =
          static_cast<const clap_host_preset_load_t*>(host->get_extension(host, id));
      if (presets != nullptr && presets->on_error != nullptr) {
        instance.host_presets_ = presets;
        break;
      }
    }
  }
  // Comes after the lookups, since it hands on the thread check found above, or null if there was
  // none.
  instance.gui_.connect(host, instance.host_threads_);
  // Missing extensions do not fail the init; the features that need them test for null instead.
  return true;
}

// The `clap_plugin_t` lives inside the instance, so the host's pointer is dead once this returns.
void ClapInstance::destroy(const clap_plugin_t* plugin) { delete &of(plugin); }

// The smallest block size goes unused; the core is told only the sample rate and the largest
// block.
bool ClapInstance::activate(const clap_plugin_t* plugin, double sample_rate, uint32_t,
                            uint32_t max_frames) {
  return of(plugin).core_.activate(sample_rate, max_frames);
}

void ClapInstance::deactivate(const clap_plugin_t*) {}

bool ClapInstance::start_processing(const clap_plugin_t* plugin) {
  of(plugin).processing_.store(true);
  return true;
}

void ClapInstance::stop_processing(const clap_plugin_t* plugin) {
  ClapInstance& instance = of(plugin);
  // The flag has to fall before the queue is looked at. The other way round, a gesture queued
  // between the two steps would still see processing as running, ask for no flush, and be left
  // waiting.
  instance.processing_.store(false);
  // Pairs with the fence in on_gesture_queued: a gesture queued while processing
  // stopped is seen here, or its producer saw that processing had stopped.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // request_flush is not for the audio thread; the main thread asks instead.
  if (instance.core_.has_waiting_gestures() && instance.host_->request_callback != nullptr) {
    // Leads to `on_main_thread`, which then asks for the flush.
    instance.host_->request_callback(instance.host_);
  }
}

void ClapInstance::reset(const clap_plugin_t* plugin) { of(plugin).core_.reset(); }

clap_process_status ClapInstance::process(const clap_plugin_t* plugin,
                                          const clap_process_t* process) {
  if (process == nullptr) return CLAP_PROCESS_ERROR;
  // Also around reading the events, whose values are converted on the way in.
  const base::DenormalsFlushed flushed;
  ClapInstance& instance = of(plugin);
  const std::size_t frames = process->frames_count;

  // The list is filled here and played by the core's `process` call below, so the events have to
  // be read before the audio is rendered.
  BlockEvents& events = instance.core_.begin_block();
  const clap_event_transport_t* transport = process->transport;
  if (transport != nullptr && (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0) {
    // Set before the events are read, so that a transport event within the block can still replace
    // it: 120 here and 140 in the list leave 140.
    events.set_tempo(transport->tempo);
  }
  instance.read_events(process->in_events, &events);
  instance.write_gestures(process->out_events);

  // Only the first port is rendered, as `audio_ports_count` announces just one output.
  const clap_audio_buffer_t* port =
      process->audio_outputs != nullptr && process->audio_outputs_count >= 1
          ? &process->audio_outputs[0]
          : nullptr;
  // A port in double precision hands data64 instead of data32.
  if (port != nullptr && port->data32 == nullptr && port->data64 != nullptr) {
    instance.core_.process(port->data64, port->channel_count, frames);
  } else if (port != nullptr && port->data32 != nullptr) {
    // Single precision is taken whenever it is there, even if the host filled in both pointers.
    instance.core_.process(port->data32, port->channel_count, frames);
  } else {
    // Without a usable output the core still runs, so the block's events are not left behind. The
    // cast names the sample type, which a bare `nullptr` would leave open.
    instance.core_.process(static_cast<float* const*>(nullptr), 0, frames);
  }
  // The host is not told that it may put the plug-in to sleep, whatever the block sounded like.
  return CLAP_PROCESS_CONTINUE;
}

void ClapInstance::read_events(const clap_input_events_t* in, BlockEvents* events) {
  if (in == nullptr || in->size == nullptr || in->get == nullptr) return;
  const std::uint32_t count = in->size(in);
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap_event_header_t* header = in->get(in, i);
    // Type numbers have meaning only within their space, so an event from another space could be
    // mistaken for a note or a parameter change.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    switch (header->type) {
      case CLAP_EVENT_PARAM_VALUE:
        if (const auto* e = as<clap_event_param_value_t>(header)) {
          take_param_event(param_value_event(*e), events);
        }
        break;
      case CLAP_EVENT_PARAM_MOD:
        if (const auto* e = as<clap_event_param_mod_t>(header)) {
          take_param_event(param_mod_event(*e), events);
        }
        break;
      case CLAP_EVENT_NOTE_ON:
        // Only key, velocity and time go on; port, channel and note id are dropped, so notes are
        // told apart by key alone. In a flush `events` is null and the note is skipped.
        if (const auto* e = as<clap_event_note_t>(header); e && events && valid_key(e->key)) {
          events->push(NoteEvent::note_on(header->time, static_cast<std::uint8_t>(e->key),
                                          static_cast<float>(std::clamp(e->velocity, 0.0, 1.0))));
        }
        break;
      case CLAP_EVENT_NOTE_OFF:
        if (const auto* e = as<clap_event_note_t>(header); e && events && valid_key(e->key)) {
          // The release velocity is not passed on.
          events->push(NoteEvent::note_off(header->time, static_cast<std::uint8_t>(e->key)));
        }
        break;
      case CLAP_EVENT_MIDI:
        if (const auto* e = as<clap_event_midi_t>(header); e && events) {
          push_midi(*events, header->time, e->data);
        }
        break;
      case CLAP_EVENT_TRANSPORT:
        // A change within the block: the block plays at the newest tempo.
        if (const auto* e = as<clap_event_transport_t>(header);
            e && events && (e->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0) {
          events->set_tempo(e->tempo);
        }
        break;
      default:
        break;
    }
  }
}

std::optional<NoteEvent> ClapInstance::param_value_event(const clap_event_param_value_t& event) {
  Param* param = core_.params().find(event.param_id);
  // An id that matches no parameter is ignored rather than treated as an error. NaN is turned away
  // here because the clamp in `value_event` would let it through.
  if (param == nullptr || std::isnan(event.value)) return std::nullopt;
  return value_event(event.header.time, *param, event.value);
}

std::optional<NoteEvent> ClapInstance::param_mod_event(const clap_event_param_mod_t& event) {
  Param* param = core_.params().find(event.param_id);
  if (param == nullptr || !std::isfinite(event.amount)) return std::nullopt;
  // Amounts come in the units of the host value; the parameter adds normalized offsets.
  const double offset = is_stepped(*param) ? event.amount / param->step_count() : event.amount;
  // For a stepped parameter with a step count of 4, an amount of 2 becomes an offset of 0.5. The
  // clamp allows a shift across the full range in either direction, but no more.
  return NoteEvent::param_modulation(event.header.time, *param,
                                     static_cast<float>(std::clamp(offset, -1.0, 1.0)));
}

// In a block the change waits for its frame; in a flush it applies at once.
void ClapInstance::take_param_event(const std::optional<NoteEvent>& event, BlockEvents* events) {
  // Empty when the parameter is unknown or the number unusable.
  if (!event) return;
  if (events != nullptr) {
    events->push(*event);
  } else {
    params::apply_param_event(*event);
  }
}

void ClapInstance::write_gestures(const clap_output_events_t* out) {
  const bool writable = out != nullptr && out->try_push != nullptr;
  // The queue is emptied even when nothing can be written, so old gestures do not pile up and
  // surface in a later block.
  core_.drain_gestures([out, writable](const ParamGesture& gesture) {
    // A host that takes no more events loses them: the values have applied already.
    if (writable) push_gesture(*out, gesture);
  });
}

void ClapInstance::on_gesture_queued() {
  std::atomic_thread_fence(std::memory_order_seq_cst);  // see stop_processing
  // While processing, the next block reports the gesture by itself.
  if (!processing_.load() && host_params_ != nullptr) host_params_->request_flush(host_);
}

bool ClapInstance::on_main_thread_now() const {
  // A host that cannot tell is taken at its word that it calls on the main thread.
  return host_threads_ == nullptr || host_threads_->is_main_thread(host_);
}

void ClapInstance::announce_new_values() {
  if (host_params_ == nullptr) return;
  if (on_main_thread_now()) {
    // CLAP allows a rescan on the main thread only, hence the detour below for other threads.
    host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
  } else if (host_->request_callback != nullptr) {
    // Raised before the callback is requested, so that `on_main_thread` finds it however soon it
    // runs. Several loads before that callback end in a single rescan.
    rescan_pending_.store(true);
    host_->request_callback(host_);
  }
}

const void* ClapInstance::get_extension(const clap_plugin_t* plugin, const char* id) {
  // The tables are static because the host keeps the pointers. They are shared by all instances,
  // which works as their functions receive the plug-in pointer with the call. Entries must follow
  // the field order of CLAP's structs.
  static const clap_plugin_params_t params = {&params_count,         &params_get_info,
                                              &params_get_value,     &params_value_to_text,
                                              &params_text_to_value, &params_flush};
  static const clap_plugin_state_t state = {&state_save, &state_load};
  static const clap_plugin_audio_ports_t audio_ports = {&audio_ports_count, &audio_ports_get};
  static const clap_plugin_note_ports_t note_ports = {&note_ports_count, &note_ports_get};
  static const clap_plugin_latency_t latency = {&latency_get};
  static const clap_plugin_preset_load_t preset_load = {&preset_load_from_location};
  if (id == nullptr) return nullptr;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audio_ports;
  if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &note_ports;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
  // Offered to every host, also to a scanner's that offers nothing: scanners
  // remember the answer. Whether frames can be driven is for create to say.
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &ClapGui::kGuiExtension;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &ClapGui::kTimerExtension;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &ClapGui::kFdExtension;
  for (const char* preset_load_id : kPresetLoadIds) {
    // Withheld without a preset catalog. `preset_load_from_location` relies on this, as it uses
    // `presets_` without a null check.
    if (std::strcmp(id, preset_load_id) == 0 && of(plugin).presets_ != nullptr) return &preset_load;
  }
  return nullptr;
}

void ClapInstance::on_main_thread(const clap_plugin_t* plugin) {
  ClapInstance& instance = of(plugin);
  // The exchange clears the flag before the rescan, so a load that finishes during it raises the
  // flag anew and gets a rescan of its own.
  if (instance.rescan_pending_.exchange(false) && instance.host_params_ != nullptr) {
    instance.host_params_->rescan(instance.host_, CLAP_PARAM_RESCAN_VALUES);
  }
  // Gestures left when processing stopped (see stop_processing).
  if (!instance.processing_.load() && instance.core_.has_waiting_gestures() &&
      instance.host_params_ != nullptr) {
    // Skipped if processing has started again in the meantime, since the next block then reports
    // the gestures.
    instance.host_params_->request_flush(instance.host_);
  }
  // Runs on every callback, also on those this class requested, so the plug-in cannot assume that
  // it asked for the call itself.
  instance.core_.plugin().on_main_thread();
}

uint32_t ClapInstance::params_count(const clap_plugin_t* plugin) {
  return static_cast<uint32_t>(of(plugin).core_.params().size());
}

bool ClapInstance::params_get_info(const clap_plugin_t* plugin, uint32_t index,
                                   clap_param_info_t* info) {
  const ClapInstance& instance = of(plugin);
  if (info == nullptr || index >= instance.core_.params().size()) return false;
  const Param& param = instance.core_.params().at(index);
  *info = {};
  info->id = param.numeric_id();
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
  // The ranges have to agree with `host_value`, `value_event` and `param_mod_event`: whole steps
  // in plain units for stepped parameters, 0 to 1 for the others.
  if (is_stepped(param)) {
    info->flags |= CLAP_PARAM_IS_STEPPED;
    info->min_value = param.min_plain();
    info->max_value = param.max_plain();
    info->default_value = param.default_plain();
  } else {
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = param.default_normalized();
  }
  // Parameters are looked up by id with each event, so the host has no cookie to carry.
  info->cookie = nullptr;
  copy_to_host(param.name(), info->name, sizeof info->name);
  info->module[0] = '\0';
  return true;
}

bool ClapInstance::params_get_value(const clap_plugin_t* plugin, clap_id id, double* value) {
  const Param* param = of(plugin).core_.params().find(id);
  if (param == nullptr || value == nullptr) return false;
  *value = host_value(*param);
  return true;
}

bool ClapInstance::params_value_to_text(const clap_plugin_t* plugin, clap_id id, double value,
                                        char* display, uint32_t size) {
  const Param* param = of(plugin).core_.params().find(id);
  if (param == nullptr || display == nullptr || size == 0 || !std::isfinite(value)) return false;
  // Building the text may throw, and an exception must not cross the C interface into the host.
  try {
    copy_to_host(param->plain_to_text(plain_from_host(*param, value), true), display, size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ClapInstance::params_text_to_value(const clap_plugin_t* plugin, clap_id id,
                                        const char* display, double* value) {
  const Param* param = of(plugin).core_.params().find(id);
  if (param == nullptr || display == nullptr || value == nullptr) return false;
  try {
    const std::optional<float> plain = param->text_to_plain(display);
    // Text that cannot be read as a value leaves `*value` untouched. Otherwise the result goes out
    // in host units, the reverse of `params_value_to_text`.
    if (!plain) return false;
    *value = is_stepped(*param) ? *plain : param->plain_to_normalized(*plain);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ClapInstance::params_flush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                                const clap_output_events_t* out) {
  const base::DenormalsFlushed flushed;  // values converted as in process
  ClapInstance& instance = of(plugin);
  // Parameter events only; a flush carries no audio to place notes in.
  instance.read_events(in, nullptr);
  // Picks up the gestures for which `on_gesture_queued` or `on_main_thread` asked for this flush.
  instance.write_gestures(out);
}

bool ClapInstance::state_save(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
  if (stream == nullptr || stream->write == nullptr) return false;
  // The core sees the host's return value as it is. CLAP lets a stream take fewer bytes than
  // offered and report an error as -1.
  return of(plugin).core_.save_state(
      [stream](const char* data, std::size_t size) { return stream->write(stream, data, size); });
}

bool ClapInstance::state_load(const clap_plugin_t* plugin, const clap_istream_t* stream) {
  if (stream == nullptr || stream->read == nullptr) return false;
  ClapInstance& instance = of(plugin);
  // As with writing, a read may deliver fewer bytes than asked for; 0 marks the end of the stream
  // and -1 an error.
  const StateLoad load = instance.core_.load_state(
      [stream](char* buffer, std::size_t size) { return stream->read(stream, buffer, size); });
  // Depends on whether values changed, not on whether the state was accepted; the two are reported
  // separately.
  if (load.values_changed) instance.announce_new_values();
  return load.accepted;
}

bool ClapInstance::preset_load_from_location(const clap_plugin_t* plugin, uint32_t location_kind,
                                             const char* location, const char* load_key) {
  ClapInstance& instance = of(plugin);
  // Starts out as a refusal and is replaced only when a branch below gets as far as loading. An
  // unknown kind, a null key or location, or a path that cannot be converted therefore keeps this
  // message.
  StateLoad load{false, false, "Unknown preset location"};
  try {
    if (location_kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && load_key != nullptr) {
      // The key must equal a preset's name exactly. Its position in the list is the index the core
      // loads by: a match on the third name gives 2.
      const auto names = instance.presets_->factory_presets();
      const auto found = std::find(names.begin(), names.end(), std::string_view(load_key));
      load =
          found == names.end()
              ? StateLoad{false, false, "No factory preset named " + std::string(load_key)}
              : instance.core_.load_factory_preset(static_cast<std::size_t>(found - names.begin()));
    } else if (location_kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr) {
      const std::optional<std::filesystem::path> path = platform::path_from_bytes(location);
      if (path) load = instance.core_.load_preset_file(*path);
    }
  } catch (const std::exception& e) {
    // Keeps exceptions out of the host and turns their text into the refusal reported below.
    load = {false, false, e.what()};
  }
  if (load.values_changed) instance.announce_new_values();
  // The 0 in the call is the operating system's error code, of which there is none to give. The
  // message pointer belongs to `load` and is valid only until this function returns.
  if (!load.accepted && instance.host_presets_ != nullptr) {
    instance.host_presets_->on_error(instance.host_, location_kind, location, load_key, 0,
                                     load.refusal.c_str());
  }
  return load.accepted;
}

// No audio comes in; there is one output port and nothing else.
uint32_t ClapInstance::audio_ports_count(const clap_plugin_t*, bool is_input) {
  return is_input ? 0 : 1;
}

bool ClapInstance::audio_ports_get(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                                   clap_audio_port_info_t* info) {
  if (is_input || index != 0 || info == nullptr) return false;
  const PluginDescription& description = of(plugin).description_;
  *info = {};
  info->id = kOutputPortId;
  copy_to_host(description.output_port_name, info->name, sizeof info->name);
  // Announcing 64-bit support allows the host to hand over `data64`, so this flag and the double
  // precision branch in `process` belong together.
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
  info->channel_count = description.output_channels;
  // Only two channels have a port type to name here; for other counts null leaves it unspecified.
  info->port_type = description.output_channels == 2 ? CLAP_PORT_STEREO : nullptr;
  // There is no input port whose buffer the output could share.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

uint32_t ClapInstance::note_ports_count(const clap_plugin_t*, bool is_input) {
  return is_input ? 1 : 0;
}

bool ClapInstance::note_ports_get(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                                  clap_note_port_info_t* info) {
  if (!is_input || index != 0 || info == nullptr) return false;
  *info = {};
  info->id = kNoteInputPortId;
  // Has to match what `read_events` understands: CLAP's own note events and MIDI 1.0 messages. A
  // dialect added here needs its case there.
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  copy_to_host(of(plugin).description_.note_input_name, info->name, sizeof info->name);
  return true;
}

// The output is reported as undelayed, so the host has nothing to compensate.
uint32_t ClapInstance::latency_get(const clap_plugin_t*) { return 0; }

}  // namespace zelvo::formats::clap
