/*
 * Plays the host's side of VST3 for the tests: it loads the built module, creates a plug-in
 * instance and drives it through setup, processing, state and parameter calls. Vst3Plugin hands
 * the plug-in small host objects for each call: MemoryStream carries state, EventList and
 * ParamChanges carry a block's input, and ComponentHandler records what the controller reports
 * back. PlugFrame stands around a view, answers its resize requests and, on Linux, acts as the run
 * loop that a test fires by hand. An instance has to be activated before blocks are processed, and
 * its interface pointers stay valid until destroy().
 */
#include "hosts/vst3_host.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cstring>

#include "hosts/plugin_library.h"
#include "hosts/plugin_paths.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace zelvo::test {
namespace {

// The size is taken from the type because an array parameter decays to a pointer, so sizeof(a)
// would compare only a pointer's worth of bytes instead of all 16.
bool same_iid(const sb::TUID a, const sb::TUID b) {
  return std::memcmp(a, b, sizeof(sb::TUID)) == 0;
}

// Shared queryInterface for host objects with a single interface. `self` arrives already converted
// to Interface*, so the void* holds exactly the pointer the asker casts back. No reference is
// added, since these objects report a constant count and are never deleted through release().
template <typename Interface>
sb::tresult answer(Interface* self, const sb::TUID wanted, void** obj) {
  if (same_iid(wanted, sb::FUnknown::iid) || same_iid(wanted, Interface::iid)) {
    *obj = self;
    return sb::kResultOk;
  }
  *obj = nullptr;
  return sb::kNoInterface;
}

// A successful queryInterface gives the caller a reference, so each non-null result has to be
// released once; Vst3Plugin does that in destroy(). An object without the interface gives nullptr.
template <typename Interface>
Interface* query(sb::FUnknown* object) {
  void* result = nullptr;
  if (object->queryInterface(Interface::iid, &result) != sb::kResultOk) return nullptr;
  return static_cast<Interface*>(result);
}

}  // namespace

const Vst3Library& vst3_library() {
  // The static initializer runs once, on the first call, even with several threads asking. A
  // failure is kept as well: later calls see the same null factory and error text without another
  // attempt.
  static const Vst3Library library = [] {
    Vst3Library result;
    // Static so that the library stays mapped after the lambda returns; the factory and every
    // object made from it run code inside it.
    static PluginLibrary module(kVst3BinaryPath);
    if (!module.loaded()) {
      result.error = module.error();
      return result;
    }
    auto get_factory = reinterpret_cast<GetFactoryProc>(module.symbol("GetPluginFactory"));
    // The module's entry point has to succeed before the factory is asked for. When the symbol is
    // missing, the short circuit skips the entry call too.
    if (get_factory == nullptr || !enter_vst3_module(module.handle())) {
      result.error = "missing or failing module entry points";
      return result;
    }
    result.factory = get_factory();
    if (result.factory == nullptr) result.error = "GetPluginFactory gave nothing";
    return result;
  }();
  return library;
}

// Keeps ASCII and turns each other UTF-16 unit into '?', so an accented letter gives one '?' and a
// surrogate pair gives two. The text has to be zero-terminated.
std::string utf8(const vst::TChar* text) {
  std::string out;
  for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

// ---- MemoryStream

sb::tresult PLUGIN_API MemoryStream::queryInterface(const sb::TUID wanted, void** obj) {
  return answer<sb::IBStream>(this, wanted, obj);
}

// The count moved is the least of the request, the chunk limit and the bytes left; a negative
// request counts as 0. With 10 bytes, position 8 and a request of 4, it moves 2. At the end it
// still returns kResultOk with 0 in `done`, so a reader has to look at `done` to notice the end.
sb::tresult PLUGIN_API MemoryStream::read(void* buffer, sb::int32 count, sb::int32* done) {
  const std::size_t n =
      std::min({static_cast<std::size_t>(std::max(count, 0)), chunk_, bytes_.size() - position_});
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (done != nullptr) *done = static_cast<sb::int32>(n);
  return sb::kResultOk;
}

// Accepts at most one chunk per call, so a writer has to go on from the count in `done`.
sb::tresult PLUGIN_API MemoryStream::write(void* buffer, sb::int32 count, sb::int32* done) {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), chunk_);
  // Overwrites what lies under the position and grows the string for the rest: with 10 bytes,
  // position 8 and n = 4, two bytes are replaced by four and the size becomes 12.
  bytes_.replace(position_, std::min(n, bytes_.size() - position_),
                 static_cast<const char*>(buffer), n);
  position_ += n;
  if (done != nullptr) *done = static_cast<sb::int32>(n);
  return sb::kResultOk;
}

sb::tresult PLUGIN_API MemoryStream::seek(sb::int64 pos, sb::int32 mode, sb::int64* result) {
  sb::int64 base = 0;
  if (mode == kIBSeekCur) base = static_cast<sb::int64>(position_);
  if (mode == kIBSeekEnd) base = static_cast<sb::int64>(bytes_.size());
  const sb::int64 target = base + pos;
  // A target outside 0..size is refused with the position unchanged. Reading and writing rely on
  // position_ never passing the size, since their unsigned bytes_.size() - position_ would
  // otherwise wrap. Seeking exactly to the end is allowed.
  if (target < 0 || target > static_cast<sb::int64>(bytes_.size())) return sb::kResultFalse;
  position_ = static_cast<std::size_t>(target);
  if (result != nullptr) *result = target;
  return sb::kResultOk;
}

sb::tresult PLUGIN_API MemoryStream::tell(sb::int64* pos) {
  if (pos == nullptr) return sb::kInvalidArgument;
  *pos = static_cast<sb::int64>(position_);
  return sb::kResultOk;
}

// ---- EventList

void EventList::note_on(std::int32_t offset, int pitch, float velocity, int channel) {
  // Value initialization zeroes the fields not set below, among them the bus index, so the note
  // goes to event bus 0.
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOnEvent;
  e.noteOn.channel = static_cast<sb::int16>(channel);
  e.noteOn.pitch = static_cast<sb::int16>(pitch);
  e.noteOn.velocity = velocity;
  // -1 is VST3's mark for a note without an id, which leaves pitch and channel to match a note-off
  // to its note-on.
  e.noteOn.noteId = -1;
  events_.push_back(e);
}

void EventList::note_off(std::int32_t offset, int pitch, int channel) {
  vst::Event e{};
  e.sampleOffset = offset;
  e.type = vst::Event::kNoteOffEvent;
  e.noteOff.channel = static_cast<sb::int16>(channel);
  e.noteOff.pitch = static_cast<sb::int16>(pitch);
  e.noteOff.noteId = -1;
  events_.push_back(e);
}

sb::tresult PLUGIN_API EventList::queryInterface(const sb::TUID wanted, void** obj) {
  return answer<vst::IEventList>(this, wanted, obj);
}

// A bad index leaves `e` untouched. Events come out in the order they were added, not sorted by
// sampleOffset, so a test adds them in time order.
sb::tresult PLUGIN_API EventList::getEvent(sb::int32 index, vst::Event& e) {
  if (index < 0 || static_cast<std::size_t>(index) >= events_.size()) return sb::kInvalidArgument;
  e = events_[static_cast<std::size_t>(index)];
  return sb::kResultOk;
}

sb::tresult PLUGIN_API EventList::addEvent(vst::Event& e) {
  events_.push_back(e);
  return sb::kResultOk;
}

// ---- ParamQueue, ParamChanges

sb::tresult PLUGIN_API ParamQueue::queryInterface(const sb::TUID wanted, void** obj) {
  return answer<vst::IParamValueQueue>(this, wanted, obj);
}

sb::tresult PLUGIN_API ParamQueue::getPoint(sb::int32 index, sb::int32& offset,
                                            vst::ParamValue& value) {
  if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return sb::kInvalidArgument;
  offset = points_[static_cast<std::size_t>(index)].offset;
  value = points_[static_cast<std::size_t>(index)].value;
  return sb::kResultOk;
}

// Points are kept in call order, without sorting by offset. The new point's index is the count
// before the push: 0 for the first.
sb::tresult PLUGIN_API ParamQueue::addPoint(sb::int32 offset, vst::ParamValue value,
                                            sb::int32& index) {
  index = static_cast<sb::int32>(points_.size());
  points_.push_back({offset, value});
  return sb::kResultOk;
}

// Points for the same id gather in one queue, found by a linear search, so two calls for one
// parameter give a parameter count of 1 and a point count of 2.
void ParamChanges::add(vst::ParamID id, std::int32_t offset, double value) {
  for (ParamQueue& queue : queues_) {
    if (queue.getParameterId() == id) {
      queue.add(offset, value);
      return;
    }
  }
  queues_.emplace_back(id).add(offset, value);
}

sb::tresult PLUGIN_API ParamChanges::queryInterface(const sb::TUID wanted, void** obj) {
  return answer<vst::IParameterChanges>(this, wanted, obj);
}

vst::IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(sb::int32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= queues_.size()) return nullptr;
  return &queues_[static_cast<std::size_t>(index)];
}

// Appends a queue at the end and reports its index. The pointer leads into the vector, for which
// the constructor reserved 64 places, so it holds until clear() or until growth past the reserved
// capacity moves the queues.
vst::IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const vst::ParamID& id,
                                                                 sb::int32& index) {
  index = static_cast<sb::int32>(queues_.size());
  return &queues_.emplace_back(id);
}

// ---- ComponentHandler

std::vector<Vst3HostCall> ComponentHandler::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void ComponentHandler::forget() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void ComponentHandler::record(const Vst3HostCall& call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
}

sb::tresult PLUGIN_API ComponentHandler::queryInterface(const sb::TUID wanted, void** obj) {
  return answer<vst::IComponentHandler>(this, wanted, obj);
}

sb::tresult PLUGIN_API ComponentHandler::beginEdit(vst::ParamID id) {
  record({Vst3HostCall::Kind::BeginEdit, id});
  return sb::kResultOk;
}

sb::tresult PLUGIN_API ComponentHandler::performEdit(vst::ParamID id, vst::ParamValue normalized) {
  record({Vst3HostCall::Kind::PerformEdit, id, normalized});
  return sb::kResultOk;
}

sb::tresult PLUGIN_API ComponentHandler::endEdit(vst::ParamID id) {
  record({Vst3HostCall::Kind::EndEdit, id});
  return sb::kResultOk;
}

// Id and value stay 0 for a restart, so a test can compare the whole record with ==, as the flags
// alone tell restarts apart.
sb::tresult PLUGIN_API ComponentHandler::restartComponent(sb::int32 flags) {
  record({Vst3HostCall::Kind::Restart, 0, 0.0, flags});
  return sb::kResultOk;
}

// ---- PlugFrame

void PlugFrame::answer_resizes(bool grant, std::function<void(sb::int32, sb::int32)> resize) {
  grant_resizes_ = grant;
  on_resize_ = std::move(resize);
}

// Fires without regard to the registered period, so tests need not wait for real time.
void PlugFrame::run_timers() {
#if SMTG_OS_LINUX
  // Goes through a copy because onTimer may register or unregister timers, which would invalidate
  // iterators into timers_. A timer added meanwhile waits for the next run.
  for (const Timer& timer : std::vector<Timer>(timers_)) {
    // A handler that an earlier one unregistered is not called.
    if (std::any_of(timers_.begin(), timers_.end(),
                    [&timer](const Timer& t) { return t.handler == timer.handler; }))
      timer.handler->onTimer();
  }
#endif
}

void PlugFrame::run_fds() {
#if SMTG_OS_LINUX
  // A copy again, since a handler may change the registrations while it is being told.
  for (const EventHandler& h : std::vector<EventHandler>(handlers_)) {
    pollfd watched{h.fd, POLLIN, 0};
    const bool still = std::any_of(handlers_.begin(), handlers_.end(),
                                   [&h](const EventHandler& e) { return e.handler == h.handler; });
    // `still` is tested first, so the descriptor of a handler that has gone, perhaps closed by
    // now, is not polled. The timeout of 0 makes poll return at once. A positive result can also
    // mean an error or hang-up, hence the separate look at POLLIN.
    if (still && poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN)) h.handler->onFDIsSet(h.fd);
  }
#endif
}

// Does not use answer(), because on Linux the frame has two bases and each interface needs its own
// adjusted pointer. FUnknown is answered through IPlugFrame, which settles which base stands for
// it. Without offers_run_loop_ the frame behaves like a host that has no run loop.
sb::tresult PLUGIN_API PlugFrame::queryInterface(const sb::TUID wanted, void** obj) {
  *obj = nullptr;
  if (same_iid(wanted, sb::FUnknown::iid) || same_iid(wanted, sb::IPlugFrame::iid)) {
    *obj = static_cast<sb::IPlugFrame*>(this);
#if SMTG_OS_LINUX
  } else if (offers_run_loop_ && same_iid(wanted, sb::Linux::IRunLoop::iid)) {
    *obj = static_cast<sb::Linux::IRunLoop*>(this);
#endif
  } else {
    return sb::kNoInterface;
  }
  // Counted, unlike in the other host objects, so that references_held() shows a reference the
  // plug-in has not given back.
  addRef();
  return sb::kResultOk;
}

// The request is recorded before the decision, so refused ones show in resize_requests() too. When
// granted, the test's callback runs first and then the view's onSize, both before this returns, so
// the plug-in is re-entered inside its own call.
sb::tresult PLUGIN_API PlugFrame::resizeView(sb::IPlugView* view, sb::ViewRect* new_size) {
  if (view == nullptr || new_size == nullptr) return sb::kInvalidArgument;
  resize_requests_.emplace_back(new_size->getWidth(), new_size->getHeight());
  if (!grant_resizes_) return sb::kResultFalse;
  if (on_resize_) on_resize_(new_size->getWidth(), new_size->getHeight());
  view->onSize(new_size);
  return sb::kResultTrue;
}

#if SMTG_OS_LINUX
sb::tresult PLUGIN_API PlugFrame::registerEventHandler(sb::Linux::IEventHandler* handler,
                                                       sb::Linux::FileDescriptor fd) {
  if (handler == nullptr) return sb::kInvalidArgument;
  handlers_.push_back({handler, fd});
  return sb::kResultOk;
}

// Removes every entry of the handler, whatever its descriptor. An erase count of 0, for a handler
// that was not registered, becomes kInvalidArgument.
sb::tresult PLUGIN_API PlugFrame::unregisterEventHandler(sb::Linux::IEventHandler* handler) {
  return std::erase_if(handlers_, [handler](const EventHandler& h) { return h.handler == handler; })
             ? sb::kResultOk
             : sb::kInvalidArgument;
}

sb::tresult PLUGIN_API PlugFrame::registerTimer(sb::Linux::ITimerHandler* handler,
                                                sb::Linux::TimerInterval milliseconds) {
  if (handler == nullptr) return sb::kInvalidArgument;
  timers_.push_back({handler, milliseconds});
  return sb::kResultOk;
}

sb::tresult PLUGIN_API PlugFrame::unregisterTimer(sb::Linux::ITimerHandler* handler) {
  return std::erase_if(timers_, [handler](const Timer& t) { return t.handler == handler; })
             ? sb::kResultOk
             : sb::kInvalidArgument;
}
#endif

// ---- Vst3Plugin

Vst3Plugin::Vst3Plugin(const char* class_id, sb::IPluginFactory* factory) {
  if (factory == nullptr) factory = vst3_library().factory;
  if (factory == nullptr) return;
  void* object = nullptr;
  if (factory->createInstance(class_id, vst::IComponent::iid, &object) != sb::kResultOk ||
      object == nullptr) {
    return;
  }
  component_ = static_cast<vst::IComponent*>(object);
  component_->initialize(nullptr);
  // These three are asked of the component itself, so they are further references to one object.
  // An interface it lacks stays null; midi_param() allows for that in the mapping.
  processor_ = query<vst::IAudioProcessor>(component_);
  controller_ = query<vst::IEditController>(component_);
  midi_mapping_ = query<vst::IMidiMapping>(component_);
  // The controller gets the address of a member, which stays valid through destroy() because
  // members outlive the destructor's body.
  if (controller_ != nullptr) controller_->setComponentHandler(&handler_);
}

Vst3Plugin::~Vst3Plugin() { destroy(); }

// Processing stops first, then terminate(), and the references go last, since releasing the final
// one may delete the object. Nulling the pointers makes a second call harmless, as when a test
// destroys the instance and the destructor follows.
void Vst3Plugin::destroy() {
  if (component_ == nullptr) return;
  deactivate();
  component_->terminate();
  if (midi_mapping_ != nullptr) midi_mapping_->release();
  if (controller_ != nullptr) controller_->release();
  if (processor_ != nullptr) processor_->release();
  component_->release();
  component_ = nullptr;
  processor_ = nullptr;
  controller_ = nullptr;
  midi_mapping_ = nullptr;
}

bool Vst3Plugin::activate(double sample_rate, std::int32_t max_block,
                          vst::SymbolicSampleSizes sample_size) {
  if (component_ == nullptr || processor_ == nullptr) return false;
  // VST3 allows bus arrangements and processing setup to change only while the component is
  // inactive, so a repeated activate() first undoes the earlier one.
  deactivate();
  vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo;
  // No input buses and one stereo output.
  processor_->setBusArrangements(nullptr, 0, &stereo, 1);
  vst::ProcessSetup setup{vst::kRealtime, sample_size, max_block, sample_rate};
  if (processor_->setupProcessing(setup) != sb::kResultOk) return false;
  component_->activateBus(vst::kAudio, vst::kOutput, 0, true);
  component_->activateBus(vst::kEvent, vst::kInput, 0, true);
  if (component_->setActive(true) != sb::kResultOk) return false;
  processor_->setProcessing(true);
  // Set only after the steps above have succeeded, so after a failed activation deactivate() has
  // nothing to undo.
  active_ = true;
  return true;
}

// Undoes activate() in reverse: processing ends before the component goes inactive. It does
// nothing when not active, so activate() and destroy() can call it freely.
void Vst3Plugin::deactivate() {
  if (!active_) return;
  processor_->setProcessing(false);
  component_->setActive(false);
  active_ = false;
}

sb::tresult Vst3Plugin::process(float* const* outputs, std::int32_t channels, std::int32_t frames,
                                EventList* events, ParamChanges* changes,
                                std::optional<double> tempo) {
  vst::AudioBusBuffers bus;
  bus.numChannels = channels;
  // The cast only fits the SDK's non-const field type. The 32-bit and 64-bit channel pointers
  // share a union, so the sample size passed along has to match the one filled in here.
  bus.channelBuffers32 = const_cast<float**>(outputs);
  return process_bus(outputs != nullptr ? &bus : nullptr, vst::kSample32, frames, events, changes,
                     tempo);
}

sb::tresult Vst3Plugin::process64(double* const* outputs, std::int32_t channels,
                                  std::int32_t frames, EventList* events, ParamChanges* changes,
                                  std::optional<double> tempo) {
  vst::AudioBusBuffers bus;
  bus.numChannels = channels;
  bus.channelBuffers64 = const_cast<double**>(outputs);
  return process_bus(outputs != nullptr ? &bus : nullptr, vst::kSample64, frames, events, changes,
                     tempo);
}

sb::tresult Vst3Plugin::process_bus(vst::AudioBusBuffers* bus, vst::SymbolicSampleSizes sample_size,
                                    std::int32_t frames, EventList* events, ParamChanges* changes,
                                    std::optional<double> tempo) {
  vst::ProcessContext context{};
  context.state = vst::ProcessContext::kPlaying;
  if (tempo) {
    context.state |= vst::ProcessContext::kTempoValid;
    context.tempo = *tempo;
  }
  vst::ProcessData data;
  data.processMode = vst::kRealtime;
  data.symbolicSampleSize = sample_size;
  data.numSamples = frames;
  // A null bus gives a block with zero outputs, which still delivers events and parameter changes.
  data.numOutputs = bus != nullptr ? 1 : 0;
  data.outputs = bus;
  data.inputEvents = events;
  data.inputParameterChanges = changes;
  // Without a tempo the plug-in gets no context at all, so the playing state set above reaches it
  // only along with a tempo. The context and the data live on this stack frame and are valid for
  // this call alone.
  data.processContext = tempo ? &context : nullptr;
  return processor_->process(data);
}

// A small chunk forces the component to write its state in several calls, which shows whether it
// continues after a short write.
std::optional<std::string> Vst3Plugin::save_state(std::size_t chunk) const {
  MemoryStream stream({}, chunk);
  if (component_->getState(&stream) != sb::kResultOk) return std::nullopt;
  return stream.bytes();
}

// True only when both the component and the controller accept the state; a refusal by the
// component ends it before the controller is asked. The controller gets a stream of its own
// because the first one has been read forward.
bool Vst3Plugin::load_state(std::string_view bytes, std::size_t chunk) {
  MemoryStream stream(std::string(bytes), chunk);
  if (component_->setState(&stream) != sb::kResultOk) return false;
  // Hosts hand the same state to the controller.
  MemoryStream again(std::string(bytes), chunk);
  return controller_->setComponentState(&again) == sb::kResultOk;
}

std::optional<vst::ParameterInfo> Vst3Plugin::info_at(std::int32_t index) const {
  vst::ParameterInfo info{};
  if (controller_->getParameterInfo(index, info) != sb::kResultOk) return std::nullopt;
  return info;
}

std::optional<std::string> Vst3Plugin::text(vst::ParamID id, double normalized) const {
  vst::String128 text{};
  if (controller_->getParamStringByValue(id, normalized, text) != sb::kResultOk)
    return std::nullopt;
  return utf8(text);
}

std::optional<double> Vst3Plugin::parse(vst::ParamID id, const char* text) const {
  vst::String128 wide{};
  // Stops after 127 characters, so the last of the 128 units keeps its initial zero as terminator;
  // longer text is cut.
  for (std::size_t i = 0; text[i] != '\0' && i + 1 < std::size(wide); ++i) {
    // Going through unsigned char keeps a high byte from being sign-extended: 0xE9 becomes 0x00E9,
    // not 0xFFE9. Each byte becomes one unit, so UTF-8 sequences are not decoded.
    wide[i] = static_cast<vst::TChar>(static_cast<unsigned char>(text[i]));
  }
  vst::ParamValue value = 0.0;
  if (controller_->getParamValueByString(id, wide, value) != sb::kResultOk) return std::nullopt;
  return value;
}

// Asks for event bus 0, channel 0. Both a plug-in without IMidiMapping and a controller without an
// assignment give nullopt.
std::optional<vst::ParamID> Vst3Plugin::midi_param(vst::CtrlNumber controller) const {
  vst::ParamID id = 0;
  if (midi_mapping_ == nullptr ||
      midi_mapping_->getMidiControllerAssignment(0, 0, controller, id) != sb::kResultTrue) {
    return std::nullopt;
  }
  return id;
}

}  // namespace zelvo::test
