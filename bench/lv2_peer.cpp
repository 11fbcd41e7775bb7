/*
 * Hosts one LV2 plug-in in-process through lilv, so that a caller can play it block by block.
 * Construction loads the installed plug-ins, instantiates the requested one, connects buffers to
 * its ports and activates it; a failure on the way leaves its text in `error_`. After that,
 * control values go straight into connected memory, while notes and patch messages collect in one
 * open atom sequence. `run` plays that sequence, passes the worker's answers back and then opens
 * an empty sequence for the next block. The plug-in holds raw pointers into `Host`, so that object
 * must stay at one address.
 */
#include "lv2_peer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace zelvo::bench {

namespace {

// Atom buffers are arrays of these so that they are 64-bit aligned, as LV2 asks.
using AtomWord = std::uint64_t;
// A floor, not a fixed size: a port that asks for a larger minimum gets the larger buffer.
constexpr std::uint32_t kMinAtomBytes = 64 * 1024;

// Memory behind one plug-in port; `kind` decides which of `value`, `audio` and `atom` is
// connected. The plug-in keeps the address, so neither the port nor its vector may be moved or
// resized after `make_ports` has connected it.
struct Port {
  enum class Kind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, Other };
  Kind kind = Kind::Other;
  std::string symbol;
  float value = 0.0f;
  std::vector<float> audio;
  std::vector<AtomWord> atom;
};

}  // namespace

// What the plug-in sees of its host: the feature structs carry `this` as their handle, and the
// static functions cast it back to reach the shared state.
struct Lv2Peer::Host {
  // URIDs: the index in `uris` plus one.
  std::vector<std::string> uris;
  // The transparent comparator lets `urid` search with a string_view without building a string
  // first.
  std::map<std::string, LV2_URID, std::less<>> urids;
  LV2_URID_Map map{this, &Host::map_uri};
  LV2_URID_Unmap unmap{this, &Host::unmap_urid};
  LV2_Worker_Schedule schedule{this, &Host::schedule_work};
  LV2_State_Map_Path map_path{this, &Host::abstract_path, &Host::absolute_path};
  std::int32_t block = 0;
  float rate = 0.0f;
  std::int32_t sequence_bytes = 0;
  std::vector<LV2_Options_Option> options;
  std::vector<LV2_Feature> feature_records;
  std::vector<const LV2_Feature*> features;

  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;
  // Null until instantiation has finished, and afterwards too if the plug-in has no worker
  // interface.
  const LV2_Worker_Interface* worker = nullptr;
  // samplv1 also schedules work from threads of its own, which answer here too.
  std::mutex responses_mutex;
  std::vector<std::vector<unsigned char>> responses;
  std::vector<Port> ports;
  LV2_Atom_Forge forge{};
  LV2_URID chunk = 0;               // looked up once, not in every block
  LV2_Atom_Forge_Frame sequence{};  // open while events are added
  // SIZE_MAX stands for "no atom input found".
  std::size_t atom_in = SIZE_MAX;

  // Gives equal text the same id and registers new text on first sight. The id is the size after
  // the append, so the first URI gets 1 and 0 stays free, which LV2 reserves for "no URID".
  LV2_URID urid(std::string_view uri) {
    auto found = urids.find(uri);
    if (found != urids.end()) return found->second;
    uris.emplace_back(uri);
    const auto id = static_cast<LV2_URID>(uris.size());
    urids.emplace(uri, id);
    return id;
  }
  static LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<Host*>(handle)->urid(uri);
  }
  // The inverse of `urid`: id 1 reads `uris[0]`. Zero and ids not handed out yet give null.
  static const char* unmap_urid(LV2_URID_Unmap_Handle handle, LV2_URID id) {
    const auto& uris = static_cast<Host*>(handle)->uris;
    return id == 0 || id > uris.size() ? nullptr : uris[id - 1].c_str();
  }
  // Paths stay absolute: the benchmark's files are its own.
  static char* abstract_path(LV2_State_Map_Path_Handle, const char* path) { return strdup(path); }
  // Both path functions return a heap copy because, under LV2's rules, the caller owns the result
  // and frees it.
  static char* absolute_path(LV2_State_Map_Path_Handle, const char* path) { return strdup(path); }

  // Copies the bytes, since the worker's data need not outlive this call, and leaves delivery to
  // `deliver_responses`.
  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                   const void* data) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto& host = *static_cast<Host*>(handle);
    const std::lock_guard lock(host.responses_mutex);
    host.responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
  // Does the work at once on the calling thread instead of handing it to another one, so a job
  // scheduled inside the plug-in's run counts towards the time of that run. Its answers are only
  // queued here.
  static LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                         const void* data) {
    auto& host = *static_cast<Host*>(handle);
    if (host.worker == nullptr) return LV2_WORKER_ERR_UNKNOWN;
    return host.worker->work(lilv_instance_get_handle(host.instance), &Host::respond, &host, size,
                             data);
  }
  void deliver_responses() {
    if (worker == nullptr) return;
    // A response may schedule more work, which answers into `responses` again.
    for (;;) {
      std::vector<std::vector<unsigned char>> pending;
      {
        // The queue is emptied under the lock but delivered without it: `work_response` may
        // schedule work, which runs at once and ends in `respond`, and that would deadlock on a
        // mutex still held here.
        const std::lock_guard lock(responses_mutex);
        pending.swap(responses);
      }
      if (pending.empty()) break;
      for (const auto& each : pending) {
        worker->work_response(lilv_instance_get_handle(instance),
                              static_cast<std::uint32_t>(each.size()), each.data());
      }
    }
    // `end_run` is optional in the interface. When present it is called once per block, after the
    // last response, even if there was none.
    if (worker->end_run != nullptr) worker->end_run(lilv_instance_get_handle(instance));
  }

  // Stores the pointer, not the value, so `value` must point at something that lives as long as
  // the options, such as a member of this struct.
  void add_option(const char* key, const char* type, std::uint32_t size, const void* value) {
    options.push_back(
        LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, urid(key), size, urid(type), value});
  }
  // Needs `block` and `rate` to be set, and must come before instantiation, which takes the
  // finished list. The order inside matters as well: `options.data()` and the addresses of
  // `feature_records` are taken only once those vectors have stopped growing. A zeroed option and
  // a null pointer end the two lists.
  void make_features() {
    add_option(LV2_BUF_SIZE__minBlockLength, LV2_ATOM__Int, sizeof block, &block);
    add_option(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof block, &block);
    add_option(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, sizeof block, &block);
    add_option(LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, sizeof sequence_bytes, &sequence_bytes);
    add_option(LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, sizeof rate, &rate);
    options.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    feature_records = {{LV2_URID__map, &map},
                       {LV2_URID__unmap, &unmap},
                       {LV2_WORKER__schedule, &schedule},
                       {LV2_STATE__mapPath, &map_path},
                       {LV2_OPTIONS__options, options.data()},
                       {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
    for (const LV2_Feature& each : feature_records) features.push_back(&each);
    features.push_back(nullptr);
  }

  // Gives each audio, control and atom port its buffer and connects it, which requires an
  // instance. Returns an empty string on success; if several problems turn up, the last one is
  // reported.
  std::string make_ports() {
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* minimum_size = lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize);
    LilvNode* optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(count, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    // Sized once before the loop, because growing later would move the `value` members that are
    // already connected.
    ports.resize(count);
    std::string error;
    for (std::uint32_t i = 0; i < count; ++i) {
      const LilvPort* lilv_port = lilv_plugin_get_port_by_index(plugin, i);
      Port& port = ports[i];
      port.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_port));
      const bool is_input = lilv_port_is_a(plugin, lilv_port, input);
      void* buffer = nullptr;
      if (lilv_port_is_a(plugin, lilv_port, audio)) {
        port.kind = is_input ? Port::Kind::AudioIn : Port::Kind::AudioOut;
        port.audio.assign(static_cast<std::size_t>(block), 0.0f);
        buffer = port.audio.data();
      } else if (lilv_port_is_a(plugin, lilv_port, control)) {
        port.kind = is_input ? Port::Kind::ControlIn : Port::Kind::ControlOut;
        // lilv reports NaN for a port without a default.
        port.value = std::isnan(defaults[i]) ? 0.0f : defaults[i];
        buffer = &port.value;
      } else if (lilv_port_is_a(plugin, lilv_port, atom)) {
        port.kind = is_input ? Port::Kind::AtomIn : Port::Kind::AtomOut;
        std::uint32_t bytes = kMinAtomBytes;
        if (LilvNode* size = lilv_port_get(plugin, lilv_port, minimum_size)) {
          bytes = std::max(bytes, static_cast<std::uint32_t>(lilv_node_as_int(size)));
          lilv_node_free(size);
        }
        // The extra word covers a size that is not a multiple of eight. The floor of 65536 bytes
        // gives 8193 words, or 65544 bytes.
        port.atom.assign(bytes / sizeof(AtomWord) + 1, 0);
        buffer = port.atom.data();
        // The first atom input receives all notes and patch messages.
        if (is_input && atom_in == SIZE_MAX) atom_in = i;
      } else if (!lilv_port_has_property(plugin, lilv_port, optional)) {
        error = "port " + port.symbol + " is of a kind this host does not know";
      }
      sequence_bytes = std::max(sequence_bytes, static_cast<std::int32_t>(port.atom.size() * 8));
      if (buffer != nullptr) lilv_instance_connect_port(instance, i, buffer);
    }
    for (LilvNode* node : {audio, control, atom, input, minimum_size, optional})
      lilv_node_free(node);
    if (atom_in == SIZE_MAX) error = "no atom input for notes";
    return error;
  }

  // The atom input as an empty sequence that the forge appends to.
  void start_input() {
    auto& buffer = ports[atom_in].atom;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(buffer.data()),
                              buffer.size() * sizeof(AtomWord));
    // The frame is never popped: the forge adds the size of each appended event to the open
    // frames, so the sequence header is correct whenever the plug-in runs.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
  }
  // Output sequences are given their whole capacity before each run.
  void reset_outputs() {
    // The plug-in replaces this header with that of its own output, hence the reset before every
    // run. The size excludes the header itself: a 65544-byte buffer is announced as 65536.
    for (Port& port : ports) {
      if (port.kind != Port::Kind::AtomOut) continue;
      auto* output = reinterpret_cast<LV2_Atom*>(port.atom.data());
      output->type = chunk;
      output->size = static_cast<std::uint32_t>(port.atom.size() * sizeof(AtomWord)) -
                     static_cast<std::uint32_t>(sizeof(LV2_Atom));
    }
  }
  // Appends a patch:Set event at frame 0 with two keys, the property and its value. `forge_value`
  // must write exactly one atom, which becomes the value. The pop closes the object only and
  // leaves the surrounding sequence open for more events.
  template <typename Forge>
  void patch_set(const std::string& property, Forge&& forge_value) {
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, urid(property));
    lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
    forge_value();
    lv2_atom_forge_pop(&forge, &frame);
  }
};

// Each step relies on the one before it, and an early return leaves the later members null for the
// destructor to check. The forge must be initialised with the URID map before `start_input` uses
// it, and the ports are connected before activation.
Lv2Peer::Lv2Peer(const std::string& uri, double rate, std::uint32_t block)
    : host_(std::make_unique<Host>()) {
  Host& host = *host_;
  host.block = static_cast<std::int32_t>(block);
  host.rate = static_cast<float>(rate);
  host.world = lilv_world_new();
  lilv_world_load_all(host.world);
  LilvNode* uri_node = lilv_new_uri(host.world, uri.c_str());
  host.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(host.world), uri_node);
  lilv_node_free(uri_node);
  if (host.plugin == nullptr) {
    error_ = "no LV2 plug-in " + uri + " is installed";
    return;
  }
  host.make_features();
  host.instance = lilv_plugin_instantiate(host.plugin, rate, host.features.data());
  if (host.instance == nullptr) {
    error_ = uri + " did not instantiate";
    return;
  }
  host.worker = static_cast<const LV2_Worker_Interface*>(
      lilv_instance_get_extension_data(host.instance, LV2_WORKER__interface));
  lv2_atom_forge_init(&host.forge, &host.map);
  host.chunk = host.urid(LV2_ATOM__Chunk);
  error_ = host.make_ports();
  if (!error_.empty()) return;
  host.start_input();
  lilv_instance_activate(host.instance);
}

// An empty `error_` means that the constructor got as far as activating, so only then is there
// something to deactivate. The instance goes before the world it came from, and the port buffers
// outlive both because `host_` is destroyed after this body.
Lv2Peer::~Lv2Peer() {
  if (host_->instance != nullptr) {
    if (error_.empty()) lilv_instance_deactivate(host_->instance);
    lilv_instance_free(host_->instance);
  }
  if (host_->world != nullptr) lilv_world_free(host_->world);
}

// Takes effect in the next `run`, as the plug-in reads `value` through its connected pointer.
// Returns false if no control input has this symbol.
bool Lv2Peer::set_control(const std::string& symbol, float value) {
  for (Port& port : host_->ports) {
    if (port.kind == Port::Kind::ControlIn && port.symbol == symbol) {
      port.value = value;
      return true;
    }
  }
  return false;
}

void Lv2Peer::set_path(const std::string& property, const std::string& path) {
  host_->patch_set(property, [&] {
    lv2_atom_forge_path(&host_->forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
  });
}

void Lv2Peer::set_float(const std::string& property, float value) {
  host_->patch_set(property, [&] { lv2_atom_forge_float(&host_->forge, value); });
}

// Adds a note-on for MIDI channel 1 at the start of the next block.
void Lv2Peer::note_on(std::uint8_t key, std::uint8_t velocity) {
  const std::uint8_t message[3] = {LV2_MIDI_MSG_NOTE_ON, key, velocity};
  lv2_atom_forge_frame_time(&host_->forge, 0);
  lv2_atom_forge_atom(&host_->forge, sizeof message, host_->urid(LV2_MIDI__MidiEvent));
  // The atom's size stays 3, but the forge pads the body to 8 bytes so that the next event is
  // aligned.
  lv2_atom_forge_write(&host_->forge, message, sizeof message);
}

// `frames` must not exceed the block size given at construction, which is the length of every
// audio buffer. Events added since the previous call are heard in this one.
void Lv2Peer::run(float* left, float* right, std::uint32_t frames) {
  Host& host = *host_;
  host.reset_outputs();
  lilv_instance_run(host.instance, frames);
  host.deliver_responses();
  // Discards the events just played; without this they would sound again in the next block.
  host.start_input();
  bool first = true;
  for (const Port& port : host.ports) {
    if (port.kind != Port::Kind::AudioOut) continue;
    // The first audio output goes to `left` and the second to `right`; further ones are ignored.
    // With a single output, `right` is left untouched.
    std::copy_n(port.audio.data(), frames, first ? left : right);
    if (!first) break;
    first = false;
  }
}

}  // namespace zelvo::bench
