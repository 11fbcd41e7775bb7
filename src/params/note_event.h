#pragma once

#include <cstdint>

#include "params/param.h"

namespace zelvo::params {

// One event of a block, at a sample offset from the block's start. Values are
// normalised: velocity 0..1, pitch bend 0..1 (0.5 = centre), controller value 0..1.
// Parameter events carry the parameter and a plain value, a normalized value or a
// modulation offset (normalized units), as the host sent it.
struct NoteEvent {
  enum class Kind : std::uint8_t {
    NoteOn,
    NoteOff,
    PitchBend,
    ControlChange,
    ParamPlain,
    ParamNormalized,
    ParamModulation
  };

  Kind kind = Kind::NoteOn;
  std::uint32_t offset = 0;
  std::uint8_t note = 0;        // NoteOn, NoteOff
  std::uint8_t controller = 0;  // ControlChange
  float value = 0.0f;           // velocity, bend, controller value or the parameter's value
  Param* param = nullptr;       // the parameter events'

  static NoteEvent note_on(std::uint32_t offset, std::uint8_t note, float velocity) {
    return {Kind::NoteOn, offset, note, 0, velocity};
  }
  static NoteEvent note_off(std::uint32_t offset, std::uint8_t note) {
    return {Kind::NoteOff, offset, note, 0, 0.0f};
  }
  static NoteEvent pitch_bend(std::uint32_t offset, float value) {
    return {Kind::PitchBend, offset, 0, 0, value};
  }
  static NoteEvent control_change(std::uint32_t offset, std::uint8_t controller, float value) {
    return {Kind::ControlChange, offset, 0, controller, value};
  }
  static NoteEvent param_plain(std::uint32_t offset, Param& param, float plain) {
    return {Kind::ParamPlain, offset, 0, 0, plain, &param};
  }
  static NoteEvent param_normalized(std::uint32_t offset, Param& param, float normalized) {
    return {Kind::ParamNormalized, offset, 0, 0, normalized, &param};
  }
  static NoteEvent param_modulation(std::uint32_t offset, Param& param, float offset_amount) {
    return {Kind::ParamModulation, offset, 0, 0, offset_amount, &param};
  }

  bool is_param() const { return param != nullptr; }
};

// Sets the event's parameter as the event says; other events change nothing.
inline void apply_param_event(const NoteEvent& event) {
  if (event.param == nullptr) return;
  switch (event.kind) {
    case NoteEvent::Kind::ParamPlain:
      event.param->set_plain(event.value);
      break;
    case NoteEvent::Kind::ParamNormalized:
      event.param->set_normalized(event.value);
      break;
    case NoteEvent::Kind::ParamModulation:
      event.param->set_modulation_offset(event.value);
      break;
    default:
      break;
  }
}

}  // namespace zelvo::params
