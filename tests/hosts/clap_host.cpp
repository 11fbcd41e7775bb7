/*
 * Plays the host side of a CLAP plug-in for tests: it loads the built library, creates an instance
 * and drives it through activation, processing, flushing, state, presets and gui loops. Calls from
 * the plug-in come back through C function tables whose context pointer leads to a ClapTestHost,
 * which records them under one mutex so a test can read copies from another thread. Input goes the
 * other way: ClapEvents collects records and exposes them as a CLAP list, which ClapPlugin passes
 * to process or flush along with the host's output list. Timers and descriptors fire only when the
 * test calls the run methods.
 */
#include "hosts/clap_host.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cstring>

#include "hosts/plugin_library.h"
#include "hosts/plugin_paths.h"

namespace zelvo::test {
namespace {

// Context behind both state streams. The chunk limit forces short transfers, so a plug-in has to
// loop over partial reads and writes; read_position matters only for reading.
struct Stream {
  std::string* bytes;
  std::size_t chunk;
  std::size_t read_position = 0;
};

// Takes at most one chunk and reports how much was taken. With a chunk of 4, a 10-byte write
// returns 4 and the plug-in must offer the remaining 6 again.
int64_t stream_write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  auto& s = *static_cast<Stream*>(stream->ctx);
  const std::size_t n = std::min<std::size_t>(size, s.chunk);
  s.bytes->append(static_cast<const char*>(buffer), n);
  return static_cast<int64_t>(n);
}

// Returns the smallest of the requested size, the chunk and what is left. Ten bytes with a chunk
// of 4 arrive as 4, 4 and 2; the next call returns 0, which is CLAP's end of stream.
int64_t stream_read(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto& s = *static_cast<Stream*>(stream->ctx);
  const std::size_t n = std::min<std::size_t>({size, s.chunk, s.bytes->size() - s.read_position});
  std::memcpy(buffer, s.bytes->data() + s.read_position, n);
  s.read_position += n;
  return static_cast<int64_t>(n);
}

template <typename Event>
Event header_for(std::uint32_t time, std::uint16_t type) {
  // Value initialization zeroes the fields a caller does not set, such as header flags, port index
  // and the parameter cookie.
  Event event{};
  event.header.size = sizeof(Event);
  event.header.time = time;
  event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  event.header.type = type;
  return event;
}

// A playing transport, with the tempo when there is one.
clap_event_transport_t transport_with(std::uint32_t time, std::optional<double> tempo) {
  auto t = header_for<clap_event_transport_t>(time, CLAP_EVENT_TRANSPORT);
  t.flags = CLAP_TRANSPORT_IS_PLAYING;
  // Without a tempo the flag stays clear and the field stays 0, so a plug-in has to check the flag
  // before using the number.
  if (tempo) {
    t.flags |= CLAP_TRANSPORT_HAS_TEMPO;
    t.tempo = *tempo;
  }
  return t;
}

}  // namespace

const ClapLibrary& clap_library() {
  // The lambda runs once, on the first call, and its outcome is kept: a failed load is not
  // retried, and later callers see the same error.
  static const ClapLibrary library = [] {
    ClapLibrary result;
    // Static so that the library stays loaded after the lambda returns; the entry and factory
    // pointers point into it.
    static PluginLibrary module(kClapPluginPath);
    if (!module.loaded()) {
      result.error = module.error();
      return result;
    }
    result.entry = static_cast<const clap_plugin_entry_t*>(module.symbol("clap_entry"));
    // CLAP requires a successful init before get_factory. On failure entry is set back to null, so
    // a non-null entry has been initialized.
    if (result.entry == nullptr || !result.entry->init(kClapPluginPath)) {
      result.error = "no clap_entry or init failed";
      result.entry = nullptr;
      return result;
    }
    result.factory = static_cast<const clap_plugin_factory_t*>(
        result.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // Here entry stays set while factory is null, so callers should test factory, as the
    // ClapPlugin constructor does.
    if (result.factory == nullptr) result.error = "no plug-in factory";
    return result;
  }();
  return library;
}

// ---- ClapTestHost

ClapTestHost::ClapTestHost(ClapHostOffers offers)
    : host_{CLAP_VERSION_INIT,
            this,
            "zelvo test host",
            "Taluvane",
            "https://taluvane.example",
            "1.0",
            &get_extension,
            &request_nothing,
            &request_nothing,
            &request_callback},
      offers_(offers),
      output_{this, &try_push},
      main_thread_(std::this_thread::get_id()) {
  // try_push refuses an event once size reaches capacity, so this reservation is what lets it
  // record without allocating on the audio thread. Emptying the vector in forget keeps the
  // capacity.
  events_.reserve(kEventCapacity);
#ifdef _WIN32
  // winpthreads allocates a mutex's system object on its first lock: taken here,
  // not in the first process, where the plug-in's allocations are counted.
  const std::lock_guard lock(mutex_);
#endif
}

// host_data was set to the object's own address in the constructor, which is why the class must
// not be copied or moved.
ClapTestHost& ClapTestHost::of(const clap_host_t* host) {
  return *static_cast<ClapTestHost*>(host->host_data);
}

// The tables are static and shared by all host objects; the callbacks find their instance through
// the host pointer. An extension that is not offered gets the same null answer as an unknown id.
const void* ClapTestHost::get_extension(const clap_host_t* host, const char* id) {
  static const clap_host_params_t params{&rescan, &clear, &request_flush};
  static const clap_host_thread_check_t threads{&is_main_thread, &is_audio_thread};
  static const clap_host_timer_support_t timers{&register_timer, &unregister_timer};
  static const clap_host_posix_fd_support_t fds{&register_fd, &modify_fd, &unregister_fd};
  static const clap_host_gui_t gui{&resize_hints_changed, &request_resize, &request_show,
                                   &request_hide, &closed};
  static const clap_host_preset_load_t presets{&preset_error, &preset_loaded};
  const ClapHostOffers& offers = of(host).offers_;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0 && offers.params) return &params;
  if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0 && offers.thread_check) return &threads;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && offers.timer_support) return &timers;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && offers.posix_fd_support) return &fds;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0 && offers.gui) return &gui;
  if (std::strcmp(id, formats::clap::kPresetLoadIds[0]) == 0 && offers.preset_load) return &presets;
  return nullptr;
}

void ClapTestHost::preset_error(const clap_host_t* host, uint32_t, const char*, const char*,
                                int32_t, const char* message) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  self.preset_errors_.emplace_back(message != nullptr ? message : "");
}

void ClapTestHost::preset_loaded(const clap_host_t*, uint32_t, const char*, const char*) {}

std::vector<std::string> ClapTestHost::preset_errors() const {
  std::lock_guard lock(mutex_);
  return preset_errors_;
}

// Fills both the request_restart and request_process slots, so neither request leaves a record.
void ClapTestHost::request_nothing(const clap_host_t*) {}

// Only counts the request. The test decides when to answer it, by calling
// ClapPlugin::on_main_thread.
void ClapTestHost::request_callback(const clap_host_t* host) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  ++self.callback_requests_;
}

void ClapTestHost::rescan(const clap_host_t* host, clap_param_rescan_flags flags) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  self.rescans_.push_back(flags);
}

void ClapTestHost::clear(const clap_host_t* host, clap_id, clap_param_clear_flags) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  ++self.clears_;
}

void ClapTestHost::request_flush(const clap_host_t* host) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  ++self.flush_requests_;
}

// Reads main_thread_ without the lock, since it is set in the constructor and not written
// afterwards.
bool ClapTestHost::is_main_thread(const clap_host_t* host) {
  return std::this_thread::get_id() == of(host).main_thread_;
}

// Any thread other than the constructing one counts as the audio thread. A test that calls process
// on the constructing thread is therefore answered false here.
bool ClapTestHost::is_audio_thread(const clap_host_t* host) { return !is_main_thread(host); }

bool ClapTestHost::try_push(const clap_output_events_t* list, const clap_event_header_t* event) {
  ClapTestHost& self = *static_cast<ClapTestHost*>(list->ctx);
  // Event types not handled below are still recorded, with an invalid parameter id and a value of
  // 0.
  ClapOutputEvent recorded{event->type, CLAP_INVALID_ID};
  if (event->type == CLAP_EVENT_PARAM_VALUE) {
    const auto& value = *reinterpret_cast<const clap_event_param_value_t*>(event);
    recorded.param_id = value.param_id;
    recorded.value = value.value;
  } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
             event->type == CLAP_EVENT_PARAM_GESTURE_END) {
    recorded.param_id = reinterpret_cast<const clap_event_param_gesture_t*>(event)->param_id;
  }
  std::lock_guard lock(self.mutex_);
  // Returning false tells the plug-in that the event was not taken; growing the vector here would
  // allocate during processing.
  if (self.events_.size() == self.events_.capacity()) return false;
  self.events_.push_back(recorded);
  return true;
}

std::vector<ClapOutputEvent> ClapTestHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<clap_param_rescan_flags> ClapTestHost::rescans() const {
  std::lock_guard lock(mutex_);
  return rescans_;
}

int ClapTestHost::flush_requests() const {
  std::lock_guard lock(mutex_);
  return flush_requests_;
}

int ClapTestHost::callback_requests() const {
  std::lock_guard lock(mutex_);
  return callback_requests_;
}

int ClapTestHost::clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}

// Clears what was recorded but leaves live state alone: registered timers and descriptors, the
// next timer id and the resize answer all stay.
void ClapTestHost::forget() {
  std::lock_guard lock(mutex_);
  events_.clear();
  rescans_.clear();
  flush_requests_ = callback_requests_ = clears_ = 0;
  resize_requests_.clear();
  closed_reports_ = 0;
  preset_errors_.clear();
}

bool ClapTestHost::register_timer(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  // A refusal leaves timer_id untouched and uses up no id. Granted ids count up from 1 and are not
  // reused after unregistering, so a stale id cannot match a newer timer.
  if (self.refuse_timers || timer_id == nullptr) return false;
  *timer_id = self.next_timer_++;
  self.timers_.push_back({*timer_id, period_ms});
  return true;
}

bool ClapTestHost::unregister_timer(const clap_host_t* host, clap_id timer_id) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  // True only if the id was registered; a second unregister of the same timer returns false.
  return std::erase_if(self.timers_, [timer_id](const ClapTimer& t) { return t.id == timer_id; }) ==
         1;
}

bool ClapTestHost::register_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  // A descriptor can be registered once; changing its flags goes through modify_fd. This keeps
  // entries unique, which the count of 1 in unregister_fd relies on.
  if (std::any_of(self.fds_.begin(), self.fds_.end(), [fd](const ClapFd& f) { return f.fd == fd; }))
    return false;
  self.fds_.push_back({fd, flags});
  return true;
}

bool ClapTestHost::modify_fd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  for (ClapFd& f : self.fds_) {
    if (f.fd == fd) {
      f.flags = flags;
      return true;
    }
  }
  return false;
}

bool ClapTestHost::unregister_fd(const clap_host_t* host, int fd) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  return std::erase_if(self.fds_, [fd](const ClapFd& f) { return f.fd == fd; }) == 1;
}

void ClapTestHost::resize_hints_changed(const clap_host_t*) {}

// The request is recorded whether or not it is granted, so a test can see refused sizes too.
bool ClapTestHost::request_resize(const clap_host_t* host, uint32_t width, uint32_t height) {
  ClapTestHost& self = of(host);
  std::function<void(std::uint32_t, std::uint32_t)> resize;
  {
    std::lock_guard lock(self.mutex_);
    self.resize_requests_.emplace_back(width, height);
    if (!self.grant_resizes_) return false;
    // The callback is copied under the lock and called after release. It may query this host, for
    // example through resize_requests, and the mutex is not recursive, so calling it while locked
    // could deadlock.
    resize = self.on_resize_;
  }
  if (resize) resize(width, height);
  return true;
}

bool ClapTestHost::request_show(const clap_host_t*) { return true; }

bool ClapTestHost::request_hide(const clap_host_t*) { return true; }

void ClapTestHost::closed(const clap_host_t* host, bool was_destroyed) {
  ClapTestHost& self = of(host);
  std::lock_guard lock(self.mutex_);
  // A close that did not destroy the window is not counted.
  if (was_destroyed) ++self.closed_reports_;
}

std::vector<ClapTimer> ClapTestHost::timers() const {
  std::lock_guard lock(mutex_);
  return timers_;
}

std::vector<ClapFd> ClapTestHost::fds() const {
  std::lock_guard lock(mutex_);
  return fds_;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ClapTestHost::resize_requests() const {
  std::lock_guard lock(mutex_);
  return resize_requests_;
}

int ClapTestHost::closed_reports() const {
  std::lock_guard lock(mutex_);
  return closed_reports_;
}

// Holds for later requests until called again. With an empty function a granted resize simply
// returns true.
void ClapTestHost::answer_resizes(bool grant,
                                  std::function<void(std::uint32_t, std::uint32_t)> resize) {
  std::lock_guard lock(mutex_);
  grant_resizes_ = grant;
  on_resize_ = std::move(resize);
}

const clap_host_t* clap_test_host() {
  // Created on the first call, so the thread making that call becomes this host's main thread.
  static const ClapTestHost host;
  return host.host();
}

// ---- ClapEvents

void ClapEvents::note_on(std::uint32_t time, int key, double velocity, int channel) {
  auto e = header_for<clap_event_note_t>(time, CLAP_EVENT_NOTE_ON);
  // In CLAP a note id of -1 means unspecified, so the note is identified by port, channel and key.
  // The port stays 0.
  e.note_id = -1;
  e.channel = static_cast<int16_t>(channel);
  e.key = static_cast<int16_t>(key);
  e.velocity = velocity;
  Record record{};
  record.note = e;
  // Records are appended in call order and not sorted. CLAP expects input events ordered by time,
  // so a test must add them that way.
  events_.push_back(record);
}

void ClapEvents::transport(std::uint32_t time, std::optional<double> tempo) {
  Record record{};
  record.transport = transport_with(time, tempo);
  events_.push_back(record);
}

void ClapEvents::note_off(std::uint32_t time, int key, int channel) {
  auto e = header_for<clap_event_note_t>(time, CLAP_EVENT_NOTE_OFF);
  e.note_id = -1;
  e.channel = static_cast<int16_t>(channel);
  e.key = static_cast<int16_t>(key);
  Record record{};
  record.note = e;
  events_.push_back(record);
}

void ClapEvents::midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1,
                      std::uint8_t data2) {
  auto e = header_for<clap_event_midi_t>(time, CLAP_EVENT_MIDI);
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  Record record{};
  record.midi = e;
  events_.push_back(record);
}

void ClapEvents::param_value(std::uint32_t time, clap_id id, double value) {
  auto e = header_for<clap_event_param_value_t>(time, CLAP_EVENT_PARAM_VALUE);
  e.param_id = id;
  // With -1 for note, port, channel and key, the value addresses the parameter as a whole and not
  // a single voice. The cookie stays null, so the plug-in has to look the parameter up by id.
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  e.value = value;
  Record record{};
  record.value = e;
  events_.push_back(record);
}

void ClapEvents::param_mod(std::uint32_t time, clap_id id, double amount) {
  auto e = header_for<clap_event_param_mod_t>(time, CLAP_EVENT_PARAM_MOD);
  e.param_id = id;
  e.note_id = -1;
  e.port_index = -1;
  e.channel = -1;
  e.key = -1;
  // Modulation is an offset on top of the parameter's value, where param_value replaces the value
  // itself.
  e.amount = amount;
  Record record{};
  record.mod = e;
  events_.push_back(record);
}

void ClapEvents::raw(const clap_event_header_t& header, std::size_t record_size) {
  Record record{};
  // Copies from the header's address onward, so the header must be the start of a record with that
  // many readable bytes. At most 128 bytes are kept.
  std::memcpy(record.bytes, &header, std::min(record_size, sizeof record.bytes));
  events_.push_back(record);
}

uint32_t ClapEvents::size_of(const clap_input_events_t* list) {
  return static_cast<uint32_t>(static_cast<const ClapEvents*>(list->ctx)->events_.size());
}

const clap_event_header_t* ClapEvents::get(const clap_input_events_t* list, uint32_t index) {
  const auto& events = static_cast<const ClapEvents*>(list->ctx)->events_;
  // The union lets one pointer serve all event types, since each CLAP event starts with its
  // header. It points into the vector, so adding events or clearing the list can invalidate it.
  return index < events.size() ? &events[index].header : nullptr;
}

// ---- ClapPlugin

ClapPlugin::ClapPlugin(const char* id, const clap_plugin_factory_t* factory, ClapHostOffers offers)
    : host_(offers) {
  // A null argument selects the built library's factory. If that is missing too, or creation or
  // init fails, plugin_ stays null and created() returns false.
  if (factory == nullptr) factory = clap_library().factory;
  if (factory == nullptr) return;
  plugin_ = factory->create_plugin(factory, host_.host(), id);
  if (plugin_ == nullptr) return;
  if (!plugin_->init(plugin_)) {
    // CLAP still requires destroy after a failed init, and no other call is allowed on the
    // instance.
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
    return;
  }
  // Queried only after init, as CLAP requires, and kept for flush and the parameter helpers. It is
  // null when the plug-in has no params extension.
  params_ = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

// Runs before the members are destroyed, so host_ still exists while the plug-in shuts down and
// calls back to unregister timers or descriptors.
ClapPlugin::~ClapPlugin() { destroy(); }

void ClapPlugin::destroy() {
  if (plugin_ == nullptr) return;
  // CLAP forbids destroying an active plug-in. Clearing plugin_ afterwards makes a second call,
  // such as the destructor's, do nothing.
  deactivate();
  plugin_->destroy(plugin_);
  plugin_ = nullptr;
}

const clap_plugin_gui_t* ClapPlugin::gui() const {
  return extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
}

void ClapPlugin::run_timers() {
  const auto* timer = extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  // Walks a copy, because a callback may register or unregister timers. If timer 1 removes timer
  // 2, the fresh list lacks 2 and it is skipped; a timer added meanwhile waits for the next run.
  // Periods are ignored.
  for (const ClapTimer& t : host_.timers()) {
    // A timer that an earlier one unregistered does not fire.
    const std::vector<ClapTimer> now = host_.timers();
    if (std::any_of(now.begin(), now.end(), [&t](const ClapTimer& n) { return n.id == t.id; }))
      timer->on_timer(plugin_, t.id);
  }
}

void ClapPlugin::run_fds() {
#ifndef _WIN32
  const auto* fd_support = extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
  for (const ClapFd& f : host_.fds()) {
    pollfd watched{f.fd, POLLIN, 0};
    // The zero timeout makes this a check without waiting. Only readability is polled, whatever
    // flags the descriptor was registered with.
    if (poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN))
      fd_support->on_fd(plugin_, f.fd, CLAP_POSIX_FD_READ);
  }
#endif
}

bool ClapPlugin::activate(double sample_rate, std::uint32_t max_frames) {
  if (plugin_ == nullptr) return false;
  // Allows activating again with another rate or block size, since CLAP wants the plug-in
  // deactivated first.
  deactivate();
  active_ = plugin_->activate(plugin_, sample_rate, 1, max_frames);
  if (active_) processing_ = plugin_->start_processing(plugin_);
  // Reports activation only; a plug-in that refuses start_processing still yields true.
  return active_;
}

void ClapPlugin::deactivate() {
  // Processing must end before deactivation. Both steps depend on flags that are false without a
  // plug-in, so this can be called at any time.
  stop_processing();
  if (active_) plugin_->deactivate(plugin_);
  active_ = false;
}

void ClapPlugin::stop_processing() {
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
}

void ClapPlugin::start_processing() {
  // Does nothing when inactive or already processing, so the plug-in does not see two starts in a
  // row.
  if (active_ && !processing_) processing_ = plugin_->start_processing(plugin_);
}

void ClapPlugin::on_main_thread() { plugin_->on_main_thread(plugin_); }

clap_process_status ClapPlugin::process(float* const* outputs, std::uint32_t channels,
                                        std::uint32_t frames, const ClapEvents& events,
                                        std::optional<double> tempo, bool transport) {
  clap_audio_buffer_t buffer{};
  buffer.data32 = const_cast<float**>(outputs);
  buffer.channel_count = channels;
  // Null outputs become a null port, which the private overload turns into a block with zero audio
  // outputs.
  return process(outputs != nullptr ? &buffer : nullptr, frames, events, tempo, transport);
}

clap_process_status ClapPlugin::process64(double* const* outputs, std::uint32_t channels,
                                          std::uint32_t frames, const ClapEvents& events,
                                          std::optional<double> tempo, bool transport) {
  clap_audio_buffer_t buffer{};
  // data32 stays null, so the plug-in can tell from the buffer that the port is in double
  // precision.
  buffer.data64 = const_cast<double**>(outputs);
  buffer.channel_count = channels;
  return process(outputs != nullptr ? &buffer : nullptr, frames, events, tempo, transport);
}

clap_process_status ClapPlugin::process(clap_audio_buffer_t* port, std::uint32_t frames,
                                        const ClapEvents& events, std::optional<double> tempo,
                                        bool transport) {
  const clap_event_transport_t block_transport = transport_with(0, tempo);
  clap_process_t process{};
  // In CLAP -1 means that no steady time is available.
  process.steady_time = -1;
  process.frames_count = frames;
  process.audio_outputs = port;
  process.audio_outputs_count = port != nullptr ? 1 : 0;
  process.in_events = events.list();
  process.out_events = host_.output();
  // Tests whether a tempo is present, not its value, so a tempo of 0.0 still sends a transport.
  // With transport true and no tempo, the plug-in gets a playing transport without the tempo flag;
  // with neither it gets null.
  process.transport = transport || tempo ? &block_transport : nullptr;
  return plugin_->process(plugin_, &process);
}

// Delivers parameter events without an audio block. Replies land in the same host record as those
// from process.
void ClapPlugin::flush(const ClapEvents& events) {
  params_->flush(plugin_, events.list(), host_.output());
}

std::optional<std::string> ClapPlugin::save_state(std::size_t chunk) const {
  const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
  std::string bytes;
  Stream stream{&bytes, chunk};
  const clap_ostream_t out{&stream, &stream_write};
  // On failure, bytes already written are dropped with the local string.
  if (!state->save(plugin_, &out)) return std::nullopt;
  return bytes;
}

bool ClapPlugin::load_state(std::string_view bytes, std::size_t chunk) {
  const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
  // Stream needs a std::string, and the copy lives until load returns.
  std::string copy(bytes);
  Stream stream{&copy, chunk};
  const clap_istream_t in{&stream, &stream_read};
  return state->load(plugin_, &in);
}

std::optional<bool> ClapPlugin::load_preset(std::uint32_t kind, const char* location,
                                            const char* load_key) {
  const auto* presets = extension<clap_plugin_preset_load_t>(formats::clap::kPresetLoadIds[0]);
  // Keeps three outcomes apart: nothing when the extension is absent, false when the plug-in
  // rejects the preset, true when it loads.
  if (presets == nullptr) return std::nullopt;
  return presets->from_location(plugin_, kind, location, load_key);
}

double ClapPlugin::value(clap_id id) const {
  double v = -1.0;
  // A failed lookup gives -1.0, which looks the same as a parameter whose value really is -1.
  if (!params_->get_value(plugin_, id, &v)) return -1.0;
  return v;
}

std::optional<std::string> ClapPlugin::text(clap_id id, double value) const {
  char display[CLAP_NAME_SIZE];
  // Text is limited to CLAP_NAME_SIZE bytes including the terminator, which the string conversion
  // relies on.
  if (!params_->value_to_text(plugin_, id, value, display, sizeof display)) return std::nullopt;
  return std::string(display);
}

std::optional<double> ClapPlugin::parse(clap_id id, const char* text) const {
  double v = 0.0;
  if (!params_->text_to_value(plugin_, id, text, &v)) return std::nullopt;
  return v;
}

std::optional<clap_param_info_t> ClapPlugin::info_at(std::uint32_t index) const {
  clap_param_info_t info{};
  // A false answer, as for an index past the last parameter, becomes nothing, so a test can loop
  // until then.
  if (!params_->get_info(plugin_, index, &info)) return std::nullopt;
  return info;
}

}  // namespace zelvo::test
