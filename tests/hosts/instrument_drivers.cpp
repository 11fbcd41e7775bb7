#include "hosts/instrument_drivers.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "hosts/clap_host.h"
#include "hosts/vst3_host.h"
#include "plugin/sampler_engine.h"
#include "plugin/sampler_state.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

namespace zelvo::test {
namespace {

class ClapDriver final : public InstrumentDriver {
 public:
  explicit ClapDriver(bool midi_notes) : midi_notes_(midi_notes) {
    if (!plugin_.created()) return;
    // Which parameters take whole steps, and how many.
    for (std::uint32_t i = 0; const auto info = plugin_.info_at(i); ++i) {
      if (info->flags & CLAP_PARAM_IS_STEPPED) steps_[info->id] = info->max_value;
    }
  }

  bool activate(double sample_rate, std::uint32_t max_block) override {
    return plugin_.activate(sample_rate, max_block);
  }

  void render(const HostBlock& block, float* left, float* right) override {
    events_.clear();
    for (const HostEvent& e : block.events) {
      switch (e.kind) {
        case HostEvent::Kind::NoteOn:
          if (midi_notes_) {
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
          const long bend = std::lround(e.value * 16383.0f);
          events_.midi(e.offset, 0xE0, static_cast<std::uint8_t>(bend & 0x7F),
                       static_cast<std::uint8_t>(bend >> 7));
          break;
        }
        case HostEvent::Kind::Wheel:
          events_.midi(e.offset, 0xB0, 1, static_cast<std::uint8_t>(std::lround(e.value * 127.0f)));
          break;
        case HostEvent::Kind::Param: {
          // Stepped parameters travel as whole steps, the rest normalized.
          const auto stepped = steps_.find(e.param_id);
          const double value = stepped == steps_.end()
                                   ? static_cast<double>(e.value)
                                   : std::round(static_cast<double>(e.value) * stepped->second);
          events_.param_value(e.offset, e.param_id, value);
          break;
        }
      }
    }
    float* outputs[2] = {left, right};
    plugin_.process(outputs, 2, block.frames, events_);
  }

  std::optional<std::string> save_state() override { return plugin_.save_state(); }
  bool load_state(std::string_view bytes) override { return plugin_.load_state(bytes); }

 private:
  bool midi_notes_;
  ClapPlugin plugin_;
  ClapEvents events_;
  std::map<clap_id, double> steps_;
};

class Vst3Driver final : public InstrumentDriver {
 public:
  Vst3Driver()
      : bend_id_(plugin_.midi_param(vst::kPitchBend).value_or(0)),
        wheel_id_(plugin_.midi_param(vst::kCtrlModWheel).value_or(0)) {}

  bool activate(double sample_rate, std::uint32_t max_block) override {
    return plugin_.activate(sample_rate, static_cast<std::int32_t>(max_block));
  }

  void render(const HostBlock& block, float* left, float* right) override {
    events_.clear();
    changes_.clear();
    for (const HostEvent& e : block.events) {
      const auto offset = static_cast<std::int32_t>(e.offset);
      switch (e.kind) {
        case HostEvent::Kind::NoteOn:
          events_.note_on(offset, e.note, e.value);
          break;
        case HostEvent::Kind::NoteOff:
          events_.note_off(offset, e.note);
          break;
        case HostEvent::Kind::Bend:
          changes_.add(bend_id_, offset, e.value);
          break;
        case HostEvent::Kind::Wheel:
          changes_.add(wheel_id_, offset, e.value);
          break;
        case HostEvent::Kind::Param:
          changes_.add(e.param_id, offset, e.value);
          break;
      }
    }
    float* outputs[2] = {left, right};
    plugin_.process(outputs, 2, static_cast<std::int32_t>(block.frames), &events_, &changes_);
  }

  std::optional<std::string> save_state() override { return plugin_.save_state(); }
  bool load_state(std::string_view bytes) override { return plugin_.load_state(bytes); }

 private:
  Vst3Plugin plugin_;
  vst::ParamID bend_id_;
  vst::ParamID wheel_id_;
  EventList events_;
  ParamChanges changes_;
};

// The engine as the command-line tool runs it: parameter changes before the
// block, events in offset order.
class EngineDriver final : public InstrumentDriver {
 public:
  bool activate(double sample_rate, std::uint32_t max_block) override {
    return engine_.initialize(static_cast<float>(sample_rate), max_block);
  }

  void render(const HostBlock& block, float* left, float* right) override {
    std::vector<fw::NoteEvent> events;
    for (const HostEvent& e : block.events) {
      const auto note = static_cast<std::uint8_t>(e.note);
      switch (e.kind) {
        case HostEvent::Kind::NoteOn:
          events.push_back(fw::NoteEvent::note_on(e.offset, note, e.value));
          break;
        case HostEvent::Kind::NoteOff:
          events.push_back(fw::NoteEvent::note_off(e.offset, note));
          break;
        case HostEvent::Kind::Bend:
          events.push_back(fw::NoteEvent::pitch_bend(e.offset, e.value));
          break;
        case HostEvent::Kind::Wheel:
          events.push_back(fw::NoteEvent::control_change(e.offset, 1, e.value));
          break;
        case HostEvent::Kind::Param:
          for (fw::Param* param : engine_.params()->all()) {
            if (param->numeric_id() == e.param_id) param->set_normalized(e.value);
          }
          break;
      }
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const fw::NoteEvent& a, const fw::NoteEvent& b) { return a.offset < b.offset; });
    float* outputs[2] = {left, right};
    engine_.process(outputs, 2, block.frames, events);
  }

  std::optional<std::string> save_state() override { return zelvo::save_state(engine_); }
  bool load_state(std::string_view bytes) override {
    return zelvo::load_state(engine_, bytes).accepted;
  }

 private:
  SamplerEngine engine_;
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

std::unique_ptr<InstrumentDriver> make_driver(Way way) {
  switch (way) {
    case Way::ClapNotes:
      return std::make_unique<ClapDriver>(false);
    case Way::ClapMidi:
      return std::make_unique<ClapDriver>(true);
    case Way::Vst3:
      return std::make_unique<Vst3Driver>();
    case Way::Engine:
      return std::make_unique<EngineDriver>();
  }
  return nullptr;
}

std::vector<float> render_all(InstrumentDriver& driver, const std::vector<HostBlock>& blocks) {
  std::vector<float> out;
  std::vector<float> left;
  std::vector<float> right;
  for (const HostBlock& block : blocks) {
    left.assign(block.frames, -9.0f);
    right.assign(block.frames, -9.0f);
    driver.render(block, left.data(), right.data());
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
  }
  return out;
}

}  // namespace zelvo::test
