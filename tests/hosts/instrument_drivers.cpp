/*
 * Feeds the same format-independent blocks to the instrument through CLAP, VST3 or the bare
 * engine. prepare() translates a HostBlock into the driver's own event lists and play() hands them
 * over, so play() depends on the lists, double buffers and tempo that prepare() left. In the two
 * plug-in drivers flush() refills some of the same lists and must not come between the two steps.
 * Values are normalized at the interface, and each driver converts them to what its format takes.
 * make_driver() picks the class, and render_all() runs a list of blocks through it.
 */
#include "hosts/instrument_drivers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "hosts/clap_host.h"
#include "hosts/in_process.h"
#include "hosts/vst3_host.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

namespace zelvo::test {

using namespace zelvo::instrument;

namespace {

// Buffers of doubles for a host that processes in double precision.
class DoubleBuffers {
 public:
  // Fills both channels with -9, so that samples the plug-in leaves unwritten stand out. The size
  // must cover the frames that hand_back() reads later.
  void prepare(std::uint32_t frames) {
    left_.assign(frames, -9.0);
    right_.assign(frames, -9.0);
  }
  // The host's channel pointers, null where the caller gave none.
  std::array<double*, 2> channels(const float* left, const float* right) {
    return {left != nullptr ? left_.data() : nullptr, right != nullptr ? right_.data() : nullptr};
  }
  // The doubles back as floats; each must be a float exactly.
  void hand_back(std::uint32_t frames, float* left, float* right) const {
    copy_back(left_, frames, left);
    copy_back(right_, frames, right);
  }

 private:
  static void copy_back(const std::vector<double>& from, std::uint32_t frames, float* to) {
    if (to == nullptr) return;
    for (std::uint32_t i = 0; i < frames; ++i) {
      const auto f = static_cast<float>(from[i]);
      // 0.5 survives the round trip through float and is kept; the double 0.1 does not and becomes
      // NaN, which marks a sample that was not a float to begin with. A NaN sample stays NaN.
      to[i] = static_cast<double>(f) == from[i] || std::isnan(from[i]) ? f : NAN;
    }
  }
  std::vector<double> left_;
  std::vector<double> right_;
};

// CLAP's values for stepped parameters run in whole steps, so steps_ keeps their max_value for the
// conversions here; an id missing from it is taken as already normalized.
class ClapDriver final : public InstrumentDriver {
 public:
  ClapDriver(bool midi_notes, Source source, Precision precision)
      : midi_notes_(midi_notes),
        in_process_(source == Source::InProcess),
        double_(precision == Precision::Double),
        plugin_(kClapId, in_process_ ? in_process_clap_factory() : nullptr) {
    if (!plugin_.created()) return;
    // Which parameters take whole steps, and how many.
    for (std::uint32_t i = 0; const auto info = plugin_.info_at(i); ++i) {
      if (info->flags & CLAP_PARAM_IS_STEPPED) steps_[info->id] = info->max_value;
    }
  }

  bool created() const override { return plugin_.created(); }
  bool activate(double sample_rate, std::uint32_t max_block) override {
    return plugin_.activate(sample_rate, max_block);
  }
  void deactivate() override { plugin_.deactivate(); }
  void reset() override { plugin_.raw()->reset(plugin_.raw()); }

  void prepare(const HostBlock& block) override {
    fill(block.events);
    if (double_) doubles_.prepare(block.frames);
    tempo_ = block.tempo;
  }
  bool play(std::uint32_t frames, float* left, float* right) override {
    if (double_) {
      const auto outputs = doubles_.channels(left, right);
      const bool played =
          plugin_.process64(outputs.data(), 2, frames, events_, tempo_) == CLAP_PROCESS_CONTINUE;
      doubles_.hand_back(frames, left, right);
      return played;
    }
    float* outputs[2] = {left, right};
    return plugin_.process(outputs, 2, frames, events_, tempo_) == CLAP_PROCESS_CONTINUE;
  }
  void flush(const std::vector<HostEvent>& events) override {
    fill(events);
    plugin_.flush(events_);
  }

  double normalized_value(std::uint32_t param_id) override {
    const auto stepped = steps_.find(param_id);
    const double value = plugin_.value(param_id);
    // Undoes host_units(): 3 with a max_value of 4 gives 0.75.
    return stepped == steps_.end() ? value : value / stepped->second;
  }
  std::optional<std::string> save_state() override { return plugin_.save_state(); }
  bool load_state(std::string_view bytes) override { return plugin_.load_state(bytes); }
  formats::InstanceCore* core() override {
    // Only an instance made by the linked-in factory can be cast to this program's own types; one
    // from the library gives null.
    return plugin_.created() && in_process_ ? &core_of(plugin_) : nullptr;
  }

 private:
  // Stepped parameters travel as whole steps, the rest normalized.
  double host_units(std::uint32_t param_id, float normalized) const {
    // With a max_value of 3, 0.5 becomes 1.5 and rounds to step 2; an unstepped parameter passes
    // 0.5 unchanged.
    const auto stepped = steps_.find(param_id);
    return stepped == steps_.end() ? static_cast<double>(normalized)
                                   : std::round(static_cast<double>(normalized) * stepped->second);
  }

  void fill(const std::vector<HostEvent>& events) {
    events_.clear();
    for (const HostEvent& e : events) {
      switch (e.kind) {
        case HostEvent::Kind::NoteOn:
          if (midi_notes_) {
            // The velocity scales to 7 bits: 1.0 gives 127, 0.5 gives 63.5 and rounds to 64.
            events_.midi(e.offset, 0x90, static_cast<std::uint8_t>(e.note),
                         static_cast<std::uint8_t>(std::lround(e.value * 127.0f)));
          } else {
            events_.note_on(e.offset, e.note, e.value);
          }
          break;
        case HostEvent::Kind::NoteOff:
          if (midi_notes_) {
            events_.midi(e.offset, 0x80, static_cast<std::uint8_t>(e.note), 0);
          } else {
            events_.note_off(e.offset, e.note);
          }
          break;
        case HostEvent::Kind::Bend: {
          // 14 bits in two 7-bit data bytes, the low one first. The centre 0.5 gives 8191.5,
          // rounded to 8192: low byte 0, high byte 64, which is MIDI's centre. 1.0 gives 16383,
          // both bytes 127.
          const long bend = std::lround(e.value * 16383.0f);
          events_.midi(e.offset, 0xE0, static_cast<std::uint8_t>(bend & 0x7F),
                       static_cast<std::uint8_t>(bend >> 7));
          break;
        }
        case HostEvent::Kind::Wheel:
          // Controller 1 is the modulation wheel. Bend and wheel go as MIDI even when notes go as
          // CLAP events.
          events_.midi(e.offset, 0xB0, 1, static_cast<std::uint8_t>(std::lround(e.value * 127.0f)));
          break;
        case HostEvent::Kind::Param:
          events_.param_value(e.offset, e.param_id, host_units(e.param_id, e.value));
          break;
        case HostEvent::Kind::Mod: {
          // Amounts are in host units too, but never rounded.
          const auto stepped = steps_.find(e.param_id);
          // An amount of 0.125 with a max_value of 4 is sent as 0.5, which rounding would turn
          // into a whole step.
          const double scale = stepped == steps_.end() ? 1.0 : stepped->second;
          events_.param_mod(e.offset, e.param_id, static_cast<double>(e.value) * scale);
          break;
        }
      }
    }
  }

  bool midi_notes_;
  // Read by plugin_'s initializer to choose the factory, so it must stay declared above plugin_.
  bool in_process_;
  bool double_;
  DoubleBuffers doubles_;
  ClapPlugin plugin_;
  ClapEvents events_;
  std::optional<double> tempo_;
  std::map<clap_id, double> steps_;
};

// VST3 parameters are normalized, so values need no scaling, and bend and wheel travel as
// parameter changes under the ids the plug-in maps them to. Mod events are left out of both lists.
class Vst3Driver final : public InstrumentDriver {
 public:
  Vst3Driver(Source source, Precision precision)
      : in_process_(source == Source::InProcess),
        double_(precision == Precision::Double),
        plugin_(kVst3ClassId, in_process_ ? in_process_vst3_factory() : nullptr),
        bend_id_(plugin_.midi_param(vst::kPitchBend).value_or(0)),
        wheel_id_(plugin_.midi_param(vst::kCtrlModWheel).value_or(0)) {}

  bool created() const override { return plugin_.created(); }
  bool activate(double sample_rate, std::uint32_t max_block) override {
    return plugin_.activate(sample_rate, static_cast<std::int32_t>(max_block),
                            double_ ? vst::kSample64 : vst::kSample32);
  }
  void deactivate() override { plugin_.deactivate(); }
  // VST3 has no reset call: hosts suspend and resume.
  void reset() override {
    // Leaves processing before deactivating and comes back in the reverse order, the sequence VST3
    // sets for these calls.
    plugin_.processor().setProcessing(false);
    plugin_.component().setActive(false);
    plugin_.component().setActive(true);
    plugin_.processor().setProcessing(true);
  }

  void prepare(const HostBlock& block) override {
    events_.clear();
    // Two lists: notes go to events_, in the block's order, while bend, wheel and parameters go to
    // changes_.
    fill_changes(block.events);
    for (const HostEvent& e : block.events) {
      const auto offset = static_cast<std::int32_t>(e.offset);
      if (e.kind == HostEvent::Kind::NoteOn) events_.note_on(offset, e.note, e.value);
      if (e.kind == HostEvent::Kind::NoteOff) events_.note_off(offset, e.note);
    }
    if (double_) doubles_.prepare(block.frames);
    tempo_ = block.tempo;
  }
  bool play(std::uint32_t frames, float* left, float* right) override {
    if (double_) {
      const auto outputs = doubles_.channels(left, right);
      const bool played = plugin_.process64(outputs.data(), 2, static_cast<std::int32_t>(frames),
                                            &events_, &changes_, tempo_) == sb::kResultOk;
      doubles_.hand_back(frames, left, right);
      return played;
    }
    float* outputs[2] = {left, right};
    return plugin_.process(outputs, 2, static_cast<std::int32_t>(frames), &events_, &changes_,
                           tempo_) == sb::kResultOk;
  }
  void flush(const std::vector<HostEvent>& events) override {
    fill_changes(events);
    // No buffers, no frames and no event list: just the changes are delivered, so notes passed to
    // flush() are dropped.
    plugin_.process(nullptr, 0, 0, nullptr, &changes_);
  }

  double normalized_value(std::uint32_t param_id) override {
    return plugin_.controller().getParamNormalized(param_id);
  }
  std::optional<std::string> save_state() override { return plugin_.save_state(); }
  bool load_state(std::string_view bytes) override { return plugin_.load_state(bytes); }
  formats::InstanceCore* core() override {
    return plugin_.created() && in_process_ ? &core_of(plugin_) : nullptr;
  }

 private:
  void fill_changes(const std::vector<HostEvent>& events) {
    changes_.clear();
    for (const HostEvent& e : events) {
      const auto offset = static_cast<std::int32_t>(e.offset);
      if (e.kind == HostEvent::Kind::Bend) changes_.add(bend_id_, offset, e.value);
      if (e.kind == HostEvent::Kind::Wheel) changes_.add(wheel_id_, offset, e.value);
      if (e.kind == HostEvent::Kind::Param) changes_.add(e.param_id, offset, e.value);
    }
  }

  bool in_process_;
  bool double_;
  DoubleBuffers doubles_;
  Vst3Plugin plugin_;
  // Initialized by asking plugin_ for its MIDI mapping, so both ids must stay declared below it.
  vst::ParamID bend_id_;
  vst::ParamID wheel_id_;
  EventList events_;
  ParamChanges changes_;
  std::optional<double> tempo_;
};

// The engine as the command-line tool runs it: parameter changes before the
// block, events in offset order.
class EngineDriver final : public InstrumentDriver {
 public:
  bool activate(double sample_rate, std::uint32_t max_block) override {
    return engine_.initialize(static_cast<float>(sample_rate), max_block);
  }
  void reset() override { engine_.reset(); }

  void prepare(const HostBlock& block) override {
    events_.clear();
    for (const HostEvent& e : block.events) {
      const auto note = static_cast<std::uint8_t>(e.note);
      switch (e.kind) {
        case HostEvent::Kind::NoteOn:
          events_.push_back(params::NoteEvent::note_on(e.offset, note, e.value));
          break;
        case HostEvent::Kind::NoteOff:
          events_.push_back(params::NoteEvent::note_off(e.offset, note));
          break;
        case HostEvent::Kind::Bend:
          events_.push_back(params::NoteEvent::pitch_bend(e.offset, e.value));
          break;
        case HostEvent::Kind::Wheel:
          events_.push_back(params::NoteEvent::control_change(e.offset, 1, e.value));
          break;
        // Not part of the engine's event list: flush() below applies them ahead of the block.
        case HostEvent::Kind::Param:
        case HostEvent::Kind::Mod:
          break;
      }
    }
    // Stable, so events at the same offset keep the host's order: a note-off and then a note-on at
    // 64 stay that way round.
    std::stable_sort(
        events_.begin(), events_.end(),
        [](const params::NoteEvent& a, const params::NoteEvent& b) { return a.offset < b.offset; });
    // Offsets of parameter events have no effect here: each is applied at once, in list order, so
    // the last change to a parameter in the block holds for all of it.
    flush(block.events);
    engine_.set_tempo(block.tempo);
  }
  bool play(std::uint32_t frames, float* left, float* right) override {
    float* outputs[2] = {left, right};
    engine_.process(outputs, 2, frames, events_);
    return true;
  }
  void flush(const std::vector<HostEvent>& events) override {
    for (const HostEvent& e : events) {
      params::Param* param = find(e.param_id);
      // Ids the engine does not know are passed over, with no error to the caller.
      if (param == nullptr) continue;
      if (e.kind == HostEvent::Kind::Param) param->set_normalized(e.value);
      if (e.kind == HostEvent::Kind::Mod) param->set_modulation_offset(e.value);
    }
  }

  double normalized_value(std::uint32_t param_id) override {
    const params::Param* param = find(param_id);
    // -1 lies outside the normalized range and stands for an unknown id.
    return param != nullptr ? param->unmodulated_normalized() : -1.0;
  }
  std::optional<std::string> save_state() override {
    // The full name is needed: inside the class, plain save_state would find this member.
    return zelvo::instrument::save_state(engine_);
  }
  bool load_state(std::string_view bytes) override {
    return zelvo::instrument::load_state(engine_, bytes).accepted;
  }

 private:
  params::Param* find(std::uint32_t param_id) const {
    for (params::Param* param : engine_.params()->all()) {
      if (param->numeric_id() == param_id) return param;
    }
    return nullptr;
  }

  SamplerEngine engine_;
  std::vector<params::NoteEvent> events_;
};

}  // namespace

const char* way_name(Way way) {
  switch (way) {
    case Way::ClapNotes:
      return "ClapNotes";
    case Way::ClapMidi:
      return "ClapMidi";
    case Way::Vst3:
      return "Vst3";
    case Way::Engine:
      return "Engine";
  }
  return "?";
}

std::unique_ptr<InstrumentDriver> make_driver(Way way, Source source, Precision precision) {
  switch (way) {
    case Way::ClapNotes:
      return std::make_unique<ClapDriver>(false, source, precision);
    case Way::ClapMidi:
      return std::make_unique<ClapDriver>(true, source, precision);
    case Way::Vst3:
      return std::make_unique<Vst3Driver>(source, precision);
    case Way::Engine:
      // The engine takes neither source nor precision: it plays floats even when doubles are asked
      // for.
      return std::make_unique<EngineDriver>();
  }
  return nullptr;
}

std::vector<float> render_all(InstrumentDriver& driver, const std::vector<HostBlock>& blocks) {
  std::vector<float> out;
  std::vector<float> left;
  std::vector<float> right;
  for (const HostBlock& block : blocks) {
    // Refilled for each block, so a sample left unwritten reads -9 and not the previous block's
    // value. The result of render() is not checked.
    left.assign(block.frames, -9.0f);
    right.assign(block.frames, -9.0f);
    driver.render(block, left.data(), right.data());
    // Blocks of 64 and 128 frames give 64 left, 64 right, 128 left and 128 right samples, 384 in
    // all.
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
  }
  return out;
}

}  // namespace zelvo::test
