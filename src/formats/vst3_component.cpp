/*
 * Presents one InstanceCore to a VST3 host as processor, edit controller, MIDI mapping and unit
 * info in a single object. setupProcessing stores the rate and block size that setActive later
 * hands to the core; process then gathers tempo, parameter changes and notes into the core's block
 * events before the core renders. The host sees the plug-in's own parameters, then the MIDI
 * controllers, then a program selector when there are factory presets. Both halves read the same
 * parameters, so a loaded state needs no second copy, and editor gestures travel back through the
 * handler the host has set.
 */
#include "formats/vst3_component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "base/denormals.h"
#include "formats/host_text.h"
#include "formats/vst3_iid.h"
#include "formats/vst3_view.h"
#include "params/param_text.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace zelvo::formats::vst3 {

using params::NoteEvent;
using params::Param;
using params::ParamGesture;
using params::Plugin;
using params::PluginDescription;
using params::format_fixed;
using params::param_numeric_id;
using params::trim;

namespace {

using sb::kInvalidArgument;
using sb::kNoInterface;
using sb::kNotImplemented;
using sb::kResultFalse;
using sb::kResultOk;
using sb::kResultTrue;

constexpr std::size_t kMidiChannels = 16;
// The most offered to the host's stream in one write, 1048576 bytes, which keeps the size within
// the stream's signed 32-bit count.
constexpr std::int32_t kMaxStreamChunk = 1 << 20;

// An id for a parameter of the wrapper's own, derived from a name and kept clear of
// `params` and of the ids `taken`.
vst::ParamID free_id(const ParamIndex& params, std::string_view name,
                     std::initializer_list<vst::ParamID> taken = {}) {
  vst::ParamID id = param_numeric_id(name);
  // Steps on to the next number until nobody holds it. The mask wraps 0x7FFFFFFF round to 0,
  // because VST3 keeps parameter ids with the top bit set for the host.
  while (params.find(id) != nullptr || std::find(taken.begin(), taken.end(), id) != taken.end()) {
    id = (id + 1) & 0x7FFFFFFFu;
  }
  return id;
}

constexpr const char* kProgramListName = "Factory Presets";
constexpr const char* kProgramParamTitle = "Factory Preset";

// VST3 units stand apart from the value text; the suffix's separating space is the host's.
std::string_view units_of(const Param& param) { return trim(param.unit()); }

// VST3 offsets are signed. A negative one moves to the start of the block; cast as it is, -1 would
// become 4294967295.
std::uint32_t offset_in_block(sb::int32 offset) {
  return offset > 0 ? static_cast<std::uint32_t>(offset) : 0;
}

}  // namespace

Component::Component(const PluginDescription& description, const params::PresetCatalog* presets,
                     std::unique_ptr<Plugin> plugin)
    : description_(description), presets_(presets), core_(std::move(plugin), *this) {
  // Each id is chosen with the ones before it ruled out, so the three differ from each other and
  // from the plug-in's own. Keep this order and these names: hosts store ids in projects and
  // automation, and another order could give other ids after a collision.
  const vst::ParamID bend_id = free_id(core_.params(), "midi_pitch_bend");
  const vst::ParamID wheel_id = free_id(core_.params(), "midi_mod_wheel", {bend_id});
  program_.id = free_id(core_.params(), "program", {bend_id, wheel_id});
  // A count of zero, also the result of having no catalog, takes the program parameter and the
  // program list out of everything reported to the host.
  program_.count = presets_ != nullptr ? presets_->factory_presets().size() : 0;
  // The positions matter: getMidiControllerAssignment takes index 0 for pitch bend and index 1 for
  // the mod wheel.
  midi_params_[0].id = bend_id;
  midi_params_[0].title = "MIDI Pitch Bend";
  midi_params_[0].kind = NoteEvent::Kind::PitchBend;
  midi_params_[0].controller = 0;
  // A bend at rest sits in the middle of the normalized range, unlike the wheel, which rests at 0.
  midi_params_[0].default_value = 0.5f;
  midi_params_[0].value.store(0.5f);
  midi_params_[1].id = wheel_id;
  midi_params_[1].title = "MIDI Mod Wheel";
  midi_params_[1].kind = NoteEvent::Kind::ControlChange;
  midi_params_[1].controller = vst::kCtrlModWheel;
  midi_params_[1].default_value = 0.0f;
  midi_params_[1].value.store(0.0f);
}

Component::~Component() {
  // Covers a host that lets the component go without terminate and without clearing the handler
  // first.
  if (handler_ != nullptr) handler_->release();
}

// ---- FUnknown

sb::tresult PLUGIN_API Component::queryInterface(const sb::TUID wanted, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (wanted == nullptr) return kNoInterface;
  // Several base interfaces contain FUnknown and IPluginBase, so a plain cast to them would be
  // ambiguous. Going through IComponent each time also gives the host one stable FUnknown pointer,
  // by which it can tell whether two interfaces belong to the same object.
  if (same_iid(wanted, sb::FUnknown::iid) || same_iid(wanted, sb::IPluginBase::iid) ||
      same_iid(wanted, vst::IComponent::iid)) {
    *obj = static_cast<vst::IComponent*>(this);
  } else if (same_iid(wanted, vst::IAudioProcessor::iid)) {
    *obj = static_cast<vst::IAudioProcessor*>(this);
  } else if (same_iid(wanted, vst::IEditController::iid)) {
    *obj = static_cast<vst::IEditController*>(this);
  } else if (same_iid(wanted, vst::IMidiMapping::iid)) {
    *obj = static_cast<vst::IMidiMapping*>(this);
  } else if (same_iid(wanted, vst::IProcessContextRequirements::iid)) {
    *obj = static_cast<vst::IProcessContextRequirements*>(this);
  } else if (same_iid(wanted, vst::IUnitInfo::iid)) {
    *obj = static_cast<vst::IUnitInfo*>(this);
  } else {
    return kNoInterface;
  }
  // The pointer handed out carries a reference of its own, which the host gives back with release.
  addRef();
  return kResultOk;
}

sb::uint32 PLUGIN_API Component::addRef() { return ++references_; }

sb::uint32 PLUGIN_API Component::release() {
  // The count is copied first, because references_ is gone once the object has deleted itself.
  const sb::uint32 left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- IPluginBase

sb::tresult PLUGIN_API Component::initialize(sb::FUnknown*) {
  // Counted, not just flagged: the object is both component and controller, so a host can
  // initialize it in either role. The handler is let go only when the count is back at zero.
  ++initialized_;
  return kResultOk;
}

sb::tresult PLUGIN_API Component::terminate() {
  // A terminate without a matching initialize leaves the count at zero.
  if (initialized_ > 0) --initialized_;
  if (initialized_ == 0 && handler_ != nullptr) {
    handler_->release();
    // Cleared so that the destructor does not release it again and later gestures find no one to
    // call.
    handler_ = nullptr;
  }
  return kResultOk;
}

// ---- IComponent

sb::tresult PLUGIN_API Component::getControllerClassId(sb::TUID) {
  // The component is its own controller.
  return kNotImplemented;
}

sb::tresult PLUGIN_API Component::setIoMode(vst::IoMode) { return kResultOk; }

sb::int32 PLUGIN_API Component::getBusCount(vst::MediaType type, vst::BusDirection dir) {
  // The layout of an instrument: one audio output, one event input, no audio input. getBusInfo
  // must describe exactly these buses, and activateBus checks its arguments against these counts.
  if (type == vst::kAudio) return dir == vst::kOutput ? 1 : 0;
  if (type == vst::kEvent) return dir == vst::kInput ? 1 : 0;
  return 0;
}

sb::tresult PLUGIN_API Component::getBusInfo(vst::MediaType type, vst::BusDirection dir,
                                             sb::int32 index, vst::BusInfo& bus) {
  if (index != 0) return kInvalidArgument;
  if (type == vst::kAudio && dir == vst::kOutput) {
    bus.mediaType = vst::kAudio;
    bus.direction = vst::kOutput;
    bus.channelCount = static_cast<sb::int32>(description_.output_channels);
    copy_to_host_utf16(description_.output_port_name, bus.name, std::size(bus.name));
  } else if (type == vst::kEvent && dir == vst::kInput) {
    bus.mediaType = vst::kEvent;
    bus.direction = vst::kInput;
    // For an event bus the channel count means MIDI channels, not audio channels.
    bus.channelCount = static_cast<sb::int32>(kMidiChannels);
    copy_to_host_utf16(description_.note_input_name, bus.name, std::size(bus.name));
  } else {
    return kInvalidArgument;
  }
  bus.busType = vst::kMain;
  bus.flags = vst::BusInfo::kDefaultActive;
  return kResultOk;
}

sb::tresult PLUGIN_API Component::getRoutingInfo(vst::RoutingInfo&, vst::RoutingInfo&) {
  return kNotImplemented;
}

sb::tresult PLUGIN_API Component::activateBus(vst::MediaType type, vst::BusDirection dir,
                                              sb::int32 index, sb::TBool) {
  // The on or off state asked for is not kept; process goes by the buffers it is given in each
  // block.
  return index == 0 && getBusCount(type, dir) > 0 ? kResultOk : kInvalidArgument;
}

sb::tresult PLUGIN_API Component::setActive(sb::TBool state) {
  // Switching off needs no work here. Switching on relies on setupProcessing having run before, as
  // the rate and block size come from the stored setup.
  if (!state) return kResultOk;
  // A negative size becomes 0 before the cast to unsigned, which would otherwise turn it into a
  // huge block.
  const auto max_block =
      static_cast<std::uint32_t>(std::max<sb::int32>(setup_.maxSamplesPerBlock, 0));
  return core_.activate(setup_.sampleRate, max_block) ? kResultOk : kResultFalse;
}

sb::tresult PLUGIN_API Component::setState(sb::IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  const StateLoad load = core_.load_state([state](char* buffer, std::size_t size) {
    sb::int32 got = 0;
    state->read(buffer, static_cast<sb::int32>(size), &got);
    return static_cast<std::int64_t>(got);
  });
  // Hosts show what the controller reports; tell them it changed.
  if (load.values_changed && handler_ != nullptr)
    handler_->restartComponent(vst::kParamValuesChanged);
  // A state may be accepted without changing a value; the host then gets kResultOk but no restart
  // call.
  return load.accepted ? kResultOk : kResultFalse;
}

sb::tresult PLUGIN_API Component::getState(sb::IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  const bool written = core_.save_state([state](const char* data, std::size_t size) {
    sb::int32 wrote = 0;
    // Passes on at most one chunk and returns how much the stream took, or -1 when it fails. The
    // const_cast is needed because IBStream::write takes a non-const pointer, although it only
    // reads from it.
    const auto chunk = static_cast<sb::int32>(std::min<std::size_t>(size, kMaxStreamChunk));
    if (state->write(const_cast<char*>(data), chunk, &wrote) != kResultOk) return std::int64_t{-1};
    return static_cast<std::int64_t>(wrote);
  });
  return written ? kResultOk : kResultFalse;
}

// ---- IAudioProcessor

sb::tresult PLUGIN_API Component::setBusArrangements(vst::SpeakerArrangement*, sb::int32 num_ins,
                                                     vst::SpeakerArrangement* outputs,
                                                     sb::int32 num_outs) {
  // Only no input with one stereo output is accepted. After a refusal the host can ask
  // getBusArrangement for the layout that does work.
  const bool ours =
      num_ins == 0 && num_outs == 1 && outputs != nullptr && outputs[0] == vst::SpeakerArr::kStereo;
  return ours ? kResultTrue : kResultFalse;
}

sb::tresult PLUGIN_API Component::getBusArrangement(vst::BusDirection dir, sb::int32 index,
                                                    vst::SpeakerArrangement& arrangement) {
  if (dir != vst::kOutput || index != 0) return kInvalidArgument;
  arrangement = vst::SpeakerArr::kStereo;
  return kResultOk;
}

namespace {

// Shared by canProcessSampleSize and setupProcessing, so that what is offered and what is accepted
// stay the same.
bool known_sample_size(sb::int32 symbolic_sample_size) {
  return symbolic_sample_size == vst::kSample32 || symbolic_sample_size == vst::kSample64;
}

}  // namespace

sb::tresult PLUGIN_API Component::canProcessSampleSize(sb::int32 symbolic_sample_size) {
  return known_sample_size(symbolic_sample_size) ? kResultTrue : kResultFalse;
}

sb::uint32 PLUGIN_API Component::getLatencySamples() { return 0; }

sb::tresult PLUGIN_API Component::setupProcessing(vst::ProcessSetup& setup) {
  // Checked before anything is stored, so a refused setup leaves the previous one in force.
  if (!known_sample_size(setup.symbolicSampleSize) || !std::isfinite(setup.sampleRate) ||
      setup.sampleRate <= 0.0) {
    return kResultFalse;
  }
  setup_ = setup;
  return kResultOk;
}

sb::tresult PLUGIN_API Component::setProcessing(sb::TBool) { return kResultOk; }

// The order within a block is fixed: empty the events, set the tempo, add carried MIDI values,
// then parameter changes, then notes, and only then render. begin_block has to come first, since
// it empties the list the later steps fill.
sb::tresult PLUGIN_API Component::process(vst::ProcessData& data) {
  // Also around reading the events, whose values are converted on the way in.
  const base::DenormalsFlushed flushed;
  // Zero frames is a regular call in VST3, used to pass on parameter changes without audio; a
  // negative count is treated the same way.
  const std::size_t frames = data.numSamples > 0 ? static_cast<std::size_t>(data.numSamples) : 0;

  BlockEvents& events = core_.begin_block();
  const vst::ProcessContext* context = data.processContext;
  // The tempo field means something only while its flag is set; without it the events get no tempo
  // from this block.
  if (context != nullptr && (context->state & vst::ProcessContext::kTempoValid) != 0) {
    events.set_tempo(context->tempo);
  }
  if (frames > 0) {
    // MIDI values that came in a block without audio are played at offset 0 of the next block that
    // has frames, ahead of that block's own changes. The reset makes each one play once.
    for (std::size_t i = 0; i < midi_params_.size(); ++i) {
      if (carried_midi_[i]) events.push(midi_event(midi_params_[i], 0, *carried_midi_[i]));
      carried_midi_[i].reset();
    }
  }
  // Parameter changes first: at equal offsets they apply before the notes.
  if (data.inputParameterChanges != nullptr)
    read_param_changes(*data.inputParameterChanges, events, frames == 0);
  if (data.inputEvents != nullptr) read_events(*data.inputEvents, events);

  // The bus stays null when the host hands over no outputs or one without channels, so the checks
  // below need to test only one pointer.
  vst::AudioBusBuffers* bus =
      data.numOutputs >= 1 && data.outputs != nullptr && data.outputs[0].numChannels > 0
          ? &data.outputs[0]
          : nullptr;
  const auto channel_count = bus != nullptr ? static_cast<std::size_t>(bus->numChannels) : 0;
  bool played = false;
  // The 32-bit and 64-bit buffer pointers share storage in a union, so the sample size of this
  // call decides which one may be read.
  if (bus != nullptr && data.symbolicSampleSize == vst::kSample32 &&
      bus->channelBuffers32 != nullptr) {
    core_.process(bus->channelBuffers32, channel_count, frames);
    played = true;
  } else if (bus != nullptr && data.symbolicSampleSize == vst::kSample64 &&
             bus->channelBuffers64 != nullptr) {
    core_.process(bus->channelBuffers64, channel_count, frames);
    played = true;
  } else {
    // The core is still called when there is nowhere to write, so the events gathered above are
    // handed on. The cast picks the float overload; a bare nullptr would fit both.
    core_.process(static_cast<float* const*>(nullptr), 0, frames);
  }
  // A set bit tells the host that a channel is silent and need not be read, so the flags are
  // cleared once the core has filled the buffers.
  if (played) bus->silenceFlags = 0;
  return kResultOk;
}

sb::uint32 PLUGIN_API Component::getTailSamples() { return vst::kNoTail; }

void Component::read_events(vst::IEventList& list, BlockEvents& events) {
  const sb::int32 count = list.getEventCount();
  for (sb::int32 i = 0; i < count; ++i) {
    vst::Event event{};
    // An event that cannot be read or belongs to another bus is passed over; the rest of the list
    // still counts.
    if (list.getEvent(i, event) != kResultOk || event.busIndex != 0) continue;
    const std::uint32_t offset = offset_in_block(event.sampleOffset);
    if (event.type == vst::Event::kNoteOnEvent) {
      const sb::int16 pitch = event.noteOn.pitch;
      // Tested before narrowing to 8 bits, where a pitch of 300 would turn into key 44.
      if (pitch < 0 || pitch > 127) continue;
      const auto key = static_cast<std::uint8_t>(pitch);
      // Clamping comes before the test for zero, so a negative velocity also ends up as a
      // note-off.
      const float velocity = std::clamp(event.noteOn.velocity, 0.0f, 1.0f);
      // A host passes a MIDI note-on of velocity 0 on as a note-on: it is a note-off.
      if (velocity == 0.0f) {
        events.push(NoteEvent::note_off(offset, key));
      } else {
        events.push(NoteEvent::note_on(offset, key, velocity));
      }
    } else if (event.type == vst::Event::kNoteOffEvent) {
      const sb::int16 pitch = event.noteOff.pitch;
      if (pitch < 0 || pitch > 127) continue;
      events.push(NoteEvent::note_off(offset, static_cast<std::uint8_t>(pitch)));
    }
  }
}

// Sorts each queue by its id: MIDI parameters become controller events, the program parameter
// picks a preset, and the plug-in's own parameters become timed value events. Queues with an
// unknown id are ignored. flush_only marks a block without frames, where MIDI values are put aside
// for later.
void Component::read_param_changes(vst::IParameterChanges& changes, BlockEvents& events,
                                   bool flush_only) {
  const sb::int32 queues = changes.getParameterCount();
  for (sb::int32 q = 0; q < queues; ++q) {
    vst::IParamValueQueue* queue = changes.getParameterData(q);
    if (queue == nullptr) continue;
    const vst::ParamID id = queue->getParameterId();
    const sb::int32 points = queue->getPointCount();
    if (MidiParam* midi = find_midi(id)) {
      // Every point is a controller move at its own offset.
      for (sb::int32 p = 0; p < points; ++p) {
        sb::int32 offset = 0;
        vst::ParamValue value = 0.0;
        // NaN has to be caught here, because std::clamp lets it through: every comparison with NaN
        // is false.
        if (queue->getPoint(p, offset, value) != kResultOk || std::isnan(value)) continue;
        const auto v = static_cast<float>(std::clamp(value, 0.0, 1.0));
        // Stored in both cases, so that getParamNormalized shows the controller's latest position.
        // Relaxed order is enough, as no other data is published along with the value.
        midi->value.store(v, std::memory_order_relaxed);
        if (flush_only) {
          // The pointer comes from midi_params_, so the difference is its index, which
          // carried_midi_ shares. A later point replaces an earlier one: after 0.2 and 0.7, only
          // 0.7 is carried to the next block with audio.
          carried_midi_[static_cast<std::size_t>(midi - midi_params_.data())] = v;
        } else {
          events.push(midi_event(*midi, offset_in_block(offset), v));
        }
      }
    } else if (is_program(id) && points > 0) {
      sb::int32 offset = 0;
      vst::ParamValue value = 0.0;
      // Only the last point counts, and its offset is not used. If a block sweeps over presets 2,
      // 5 and 7, just 7 is loaded.
      if (queue->getPoint(points - 1, offset, value) == kResultOk && !std::isnan(value)) {
        choose_program(value, true);
      }
    } else if (Param* param = core_.params().find(id); param != nullptr) {
      // Every point at its offset (a block without audio applies them at once, in order).
      for (sb::int32 p = 0; p < points; ++p) {
        sb::int32 offset = 0;
        vst::ParamValue value = 0.0;
        if (queue->getPoint(p, offset, value) != kResultOk || std::isnan(value)) continue;
        events.push(NoteEvent::param_normalized(offset_in_block(offset), *param,
                                                static_cast<float>(std::clamp(value, 0.0, 1.0))));
      }
    }
  }
}

// Returns a pointer into midi_params_ itself, because read_param_changes both stores through it
// and works out its index from it.
Component::MidiParam* Component::find_midi(vst::ParamID id) {
  for (MidiParam& param : midi_params_) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

NoteEvent Component::midi_event(const MidiParam& param, std::uint32_t offset, float value) const {
  // A bend event has no controller number, so the one in the table is read only for control
  // changes.
  if (param.kind == NoteEvent::Kind::PitchBend) return NoteEvent::pitch_bend(offset, value);
  return NoteEvent::control_change(offset, param.controller, value);
}

// ---- IEditController

sb::tresult PLUGIN_API Component::setComponentState(sb::IBStream*) {
  // The host hands back what setState has just loaded into the shared parameters.
  return kResultOk;
}

// The order is the plug-in's parameters, the MIDI ones, then the program selector if there is one.
// getParameterInfo splits the index range the same way, so a new group has to be added in both.
sb::int32 PLUGIN_API Component::getParameterCount() {
  const std::size_t programs = program_.count > 0 ? 1 : 0;
  return static_cast<sb::int32>(core_.params().size() + midi_params_.size() + programs);
}

sb::tresult PLUGIN_API Component::getParameterInfo(sb::int32 index, vst::ParameterInfo& info) {
  if (index < 0) return kInvalidArgument;
  // Cleared first, so that what a branch leaves unset, such as the units of a MIDI parameter, is
  // empty and not left over from the host's memory.
  info = {};
  info.unitId = vst::kRootUnitId;
  const auto i = static_cast<std::size_t>(index);
  if (i < core_.params().size()) {
    const Param& param = core_.params().at(i);
    info.id = param.numeric_id();
    copy_to_host_utf16(param.name(), info.title, std::size(info.title));
    copy_to_host_utf16(param.name(), info.shortTitle, std::size(info.shortTitle));
    copy_to_host_utf16(units_of(param), info.units, std::size(info.units));
    info.stepCount = param.step_count();
    info.defaultNormalizedValue = param.default_normalized();
    info.flags = vst::ParameterInfo::kCanAutomate;
    return kResultOk;
  }
  // The index is at least the number of plug-in parameters here, so the unsigned subtraction
  // cannot wrap. With 40 of them, index 41 gives MIDI entry 1, the mod wheel.
  if (i - core_.params().size() < midi_params_.size()) {
    const MidiParam& midi = midi_params_[i - core_.params().size()];
    info.id = midi.id;
    copy_to_host_utf16(midi.title, info.title, std::size(info.title));
    copy_to_host_utf16(midi.title, info.shortTitle, std::size(info.shortTitle));
    info.stepCount = 0;
    info.defaultNormalizedValue = midi.default_value;
    // Hidden and not automatable: these exist as targets for getMidiControllerAssignment, since
    // VST3 delivers controllers to a plug-in as parameter changes.
    info.flags = vst::ParameterInfo::kIsHidden;
    return kResultOk;
  }
  if (i - core_.params().size() - midi_params_.size() == 0 && program_.count > 0) {
    info.id = program_.id;
    copy_to_host_utf16(kProgramParamTitle, info.title, std::size(info.title));
    copy_to_host_utf16(kProgramParamTitle, info.shortTitle, std::size(info.shortTitle));
    // VST3 counts steps, not states: 8 presets make 7 steps. The conversions between index and
    // normalized value divide by the same number and must change with it.
    info.stepCount = static_cast<sb::int32>(program_.count - 1);
    info.defaultNormalizedValue = 0.0;
    info.flags = vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsList |
                 vst::ParameterInfo::kIsProgramChange;
    return kResultOk;
  }
  return kInvalidArgument;
}

sb::tresult PLUGIN_API Component::getParamStringByValue(vst::ParamID id, vst::ParamValue normalized,
                                                        vst::String128 string) {
  if (string == nullptr || !std::isfinite(normalized)) return kResultFalse;
  // Building the text can throw, and an exception must not cross the interface into the host.
  try {
    const auto n = static_cast<float>(std::clamp(normalized, 0.0, 1.0));
    std::string text;
    if (const Param* param = core_.params().find(id)) {
      text = param->plain_to_text(param->normalized_to_plain(n), false);
    } else if (find_midi(id) != nullptr) {
      text = format_fixed(n, 3);
    } else if (is_program(id)) {
      text = presets_->factory_presets()[static_cast<std::size_t>(program_index(n))];
    } else {
      return kResultFalse;
    }
    copy_to_host_utf16(text, string, 128);
    return kResultOk;
  } catch (const std::exception&) {
    return kResultFalse;
  }
}

sb::tresult PLUGIN_API Component::getParamValueByString(vst::ParamID id, vst::TChar* string,
                                                        vst::ParamValue& normalized) {
  if (is_program(id) && string != nullptr) {
    const std::string text = utf16_to_utf8(string, 128);
    const auto names = presets_->factory_presets();
    // Only the host's text is trimmed; after that the name must match exactly, including its case.
    const auto found = std::find(names.begin(), names.end(), trim(text));
    if (found == names.end()) return kResultFalse;
    // Spreads the positions evenly from 0 to 1: the third of five presets gives 2 / 4 = 0.5. A
    // single preset is always 0, which avoids dividing zero by zero.
    normalized = program_.count > 1 ? static_cast<double>(found - names.begin()) /
                                          static_cast<double>(program_.count - 1)
                                    : 0.0;
    return kResultOk;
  }
  // The MIDI parameters are not in this index, so text for them is refused here.
  const Param* param = core_.params().find(id);
  if (param == nullptr || string == nullptr) return kResultFalse;
  try {
    const std::optional<float> plain = param->text_to_plain(utf16_to_utf8(string, 128));
    if (!plain) return kResultFalse;
    normalized = param->plain_to_normalized(*plain);
    return kResultOk;
  } catch (const std::exception&) {
    return kResultFalse;
  }
}

vst::ParamValue PLUGIN_API Component::normalizedParamToPlain(vst::ParamID id,
                                                             vst::ParamValue normalized) {
  if (is_program(id) && !std::isnan(normalized)) return program_index(normalized);
  const Param* param = core_.params().find(id);
  // Unknown ids and NaN come back unchanged. The MIDI parameters take this way too, so their plain
  // and normalized values are the same.
  if (param == nullptr || std::isnan(normalized)) return normalized;
  return param->normalized_to_plain(static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
}

vst::ParamValue PLUGIN_API Component::plainParamToNormalized(vst::ParamID id,
                                                             vst::ParamValue plain) {
  if (is_program(id) && !std::isnan(plain)) {
    // The inverse of program_index, with the preset's position as the plain value. With five
    // presets, 2 gives 0.5, and 9 is limited to 4 and gives 1.
    const double last = static_cast<double>(program_.count - 1);
    return last > 0.0 ? std::clamp(std::round(plain), 0.0, last) / last : 0.0;
  }
  const Param* param = core_.params().find(id);
  if (param == nullptr || std::isnan(plain)) return plain;
  return param->plain_to_normalized(static_cast<float>(plain));
}

vst::ParamValue PLUGIN_API Component::getParamNormalized(vst::ParamID id) {
  if (const Param* param = core_.params().find(id)) return param->unmodulated_normalized();
  if (const MidiParam* midi = find_midi(id)) return midi->value.load(std::memory_order_relaxed);
  // Only the index is stored, so it is turned back into its normalized step, which may differ
  // slightly from the value the host sent.
  if (is_program(id)) return plainParamToNormalized(id, program_.chosen.load());
  return 0.0;
}

sb::tresult PLUGIN_API Component::setParamNormalized(vst::ParamID id, vst::ParamValue value) {
  if (std::isnan(value)) return kResultFalse;
  const auto v = static_cast<float>(std::clamp(value, 0.0, 1.0));
  if (Param* param = core_.params().find(id)) {
    // No gesture is queued for this change: it came from the host, which needs no report of it.
    param->set_normalized(v);
    return kResultOk;
  }
  if (MidiParam* midi = find_midi(id)) {
    midi->value.store(v, std::memory_order_relaxed);
    return kResultOk;
  }
  if (is_program(id)) {
    // Hosts show what the controller reports; tell them it changed.
    if (choose_program(v, false) && handler_ != nullptr) {
      handler_->restartComponent(vst::kParamValuesChanged);
    }
    return kResultOk;
  }
  return kResultFalse;
}

int Component::program_index(vst::ParamValue normalized) const {
  // Rounds to the nearest preset: with five of them the last index is 4, so 0.6 becomes 2.4 and
  // picks 2, while 0.7 becomes 2.8 and picks 3. Needs at least one preset, because the unsigned
  // count minus one would wrap at zero.
  const double last = static_cast<double>(program_.count - 1);
  return static_cast<int>(std::round(std::clamp(normalized, 0.0, 1.0) * last));
}

bool Component::choose_program(vst::ParamValue normalized, bool on_audio_thread) {
  const int index = program_index(normalized);
  // The exchange records the choice and tells in one atomic step whether it is new. Choosing the
  // current preset again loads nothing, so edits made since then are kept.
  if (program_.chosen.exchange(index) == index) return false;
  const auto preset = static_cast<std::size_t>(index);
  // The core's own load is meant for the main thread, so a choice that arrives within process goes
  // straight to the plug-in.
  if (on_audio_thread) return core_.plugin().load_factory_preset(preset);
  return core_.load_factory_preset(preset).values_changed;
}

sb::tresult PLUGIN_API Component::setComponentHandler(vst::IComponentHandler* handler) {
  // Setting the same handler again must not change its reference count. Otherwise the new one is
  // retained before the old one is released, so it stays alive even if the old one held the last
  // reference to it. Null is allowed and leaves no handler.
  if (handler == handler_) return kResultOk;
  if (handler != nullptr) handler->addRef();
  if (handler_ != nullptr) handler_->release();
  handler_ = handler;
  return kResultOk;
}

void Component::on_gesture_queued() {
  // Empties the queue on the thread that made the gesture, in the order of the steps, so the host
  // sees each beginEdit before its values and its endEdit. Steps popped while there is no handler
  // are dropped, not saved for a later one.
  core_.drain_gestures([this](const ParamGesture& gesture) {
    // With no handler yet there is no one to tell; the values have applied already.
    if (handler_ == nullptr) return;
    const vst::ParamID id = gesture.param->numeric_id();
    switch (gesture.kind) {
      case ParamGesture::Kind::Begin:
        handler_->beginEdit(id);
        break;
      case ParamGesture::Kind::Value:
        handler_->performEdit(id, gesture.normalized);
        break;
      case ParamGesture::Kind::End:
        handler_->endEdit(id);
        break;
    }
  });
}

sb::IPlugView* PLUGIN_API Component::createView(sb::FIDString name) {
  // VST3 asks for views by type name, and the editor is the only type offered.
  if (name == nullptr || std::strcmp(name, vst::ViewType::kEditor) != 0) return nullptr;
  // If the view cannot be built, the host gets null, which it also gets when there is no view of
  // that type.
  try {
    return new View(*this);
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool Component::claim_editor_window(const View* view) {
  // The host may create several views, but the instance has one editor. The first view to claim it
  // holds it, and others get false until it is released.
  if (editor_window_ != nullptr) return false;
  editor_window_ = view;
  return true;
}

void Component::release_editor_window(const View* view) {
  // Only the holder's call has an effect, so a view whose claim failed can call this without
  // taking the window from the one that shows it.
  if (editor_window_ == view) editor_window_ = nullptr;
}

// ---- IMidiMapping

sb::tresult PLUGIN_API Component::getMidiControllerAssignment(sb::int32 bus_index,
                                                              sb::int16 channel,
                                                              vst::CtrlNumber controller,
                                                              vst::ParamID& id) {
  // The channel is only checked for range. All channels lead to the same two parameters, so a bend
  // on channel 3 and one on channel 10 cannot be told apart afterwards.
  if (bus_index != 0 || channel < 0 || channel >= static_cast<sb::int16>(kMidiChannels))
    return kResultFalse;
  // In MIDI a bend is a message of its own, not a controller; VST3 gives it a number beyond the
  // 127 regular ones.
  if (controller == vst::kPitchBend) {
    id = midi_params_[0].id;
    return kResultTrue;
  }
  if (controller == vst::kCtrlModWheel) {
    id = midi_params_[1].id;
    return kResultTrue;
  }
  return kResultFalse;
}

// ---- IProcessContextRequirements

// The tempo, for sync; the transport state, which VST3 3.7 hosts send only to
// plug-ins that ask.
sb::uint32 PLUGIN_API Component::getProcessContextRequirements() {
  return vst::IProcessContextRequirements::kNeedTempo |
         vst::IProcessContextRequirements::kNeedTransportState;
}

// ---- IUnitInfo

sb::int32 PLUGIN_API Component::getUnitCount() { return 1; }

sb::tresult PLUGIN_API Component::getUnitInfo(sb::int32 unit_index, vst::UnitInfo& info) {
  if (unit_index != 0) return kInvalidArgument;
  info = {};
  info.id = vst::kRootUnitId;
  info.parentUnitId = vst::kNoParentUnitId;
  copy_to_host_utf16("Root", info.name, std::size(info.name));
  // The program parameter's id doubles as the id of the list. getProgramListInfo and
  // getProgramName use the same value, so the three have to agree.
  info.programListId =
      program_.count > 0 ? static_cast<vst::ProgramListID>(program_.id) : vst::kNoProgramListId;
  return kResultOk;
}

sb::int32 PLUGIN_API Component::getProgramListCount() { return program_.count > 0 ? 1 : 0; }

sb::tresult PLUGIN_API Component::getProgramListInfo(sb::int32 list_index,
                                                     vst::ProgramListInfo& info) {
  if (list_index != 0 || program_.count == 0) return kInvalidArgument;
  info = {};
  info.id = static_cast<vst::ProgramListID>(program_.id);
  copy_to_host_utf16(kProgramListName, info.name, std::size(info.name));
  info.programCount = static_cast<sb::int32>(program_.count);
  return kResultOk;
}

sb::tresult PLUGIN_API Component::getProgramName(vst::ProgramListID list_id,
                                                 sb::int32 program_index, vst::String128 name) {
  // The count is tested first, because without presets the catalog pointer may be null. The sign
  // is tested before the cast, which would make a negative index a very large one.
  if (program_.count == 0 || list_id != static_cast<vst::ProgramListID>(program_.id) ||
      program_index < 0 || static_cast<std::size_t>(program_index) >= program_.count ||
      name == nullptr) {
    return kInvalidArgument;
  }
  copy_to_host_utf16(presets_->factory_presets()[static_cast<std::size_t>(program_index)], name,
                     128);
  return kResultOk;
}

sb::tresult PLUGIN_API Component::getProgramInfo(vst::ProgramListID, sb::int32, vst::CString,
                                                 vst::String128) {
  return kResultFalse;  // no attributes
}

sb::tresult PLUGIN_API Component::hasProgramPitchNames(vst::ProgramListID, sb::int32) {
  return kResultFalse;
}

sb::tresult PLUGIN_API Component::getProgramPitchName(vst::ProgramListID, sb::int32, sb::int16,
                                                      vst::String128) {
  return kResultFalse;
}

vst::UnitID PLUGIN_API Component::getSelectedUnit() { return vst::kRootUnitId; }

sb::tresult PLUGIN_API Component::selectUnit(vst::UnitID unit_id) {
  // The root is the only unit, so selecting it changes nothing and needs no stored state.
  return unit_id == vst::kRootUnitId ? kResultOk : kInvalidArgument;
}

sb::tresult PLUGIN_API Component::getUnitByBus(vst::MediaType type, vst::BusDirection dir,
                                               sb::int32 bus_index, sb::int32,
                                               vst::UnitID& unit_id) {
  // MIDI program changes on the note input go to the root unit's list.
  if (type != vst::kEvent || dir != vst::kInput || bus_index != 0) return kResultFalse;
  // The channel is not looked at, as all channels of the note input share this unit.
  unit_id = vst::kRootUnitId;
  return kResultTrue;
}

sb::tresult PLUGIN_API Component::setUnitProgramData(sb::int32, sb::int32, sb::IBStream*) {
  return kNotImplemented;
}

}  // namespace zelvo::formats::vst3
