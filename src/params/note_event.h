#pragma once

#include <cstdint>

namespace zelvo::params {

// One event of a block, at a sample offset from the block's start. Values are
// normalised: velocity 0..1, pitch bend 0..1 (0.5 = centre), controller value 0..1.
struct NoteEvent {
  enum class Kind : std::uint8_t { NoteOn, NoteOff, PitchBend, ControlChange };

  Kind kind = Kind::NoteOn;
  std::uint32_t offset = 0;
  std::uint8_t note = 0;        // NoteOn, NoteOff
  std::uint8_t controller = 0;  // ControlChange
  float value = 0.0f;           // velocity, bend or controller value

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
};

}  // namespace zelvo::params
