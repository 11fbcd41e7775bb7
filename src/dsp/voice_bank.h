#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/voice.h"

namespace zelvo::dsp {

// The instrument's voices as structure-of-arrays, one lane per voice, so that
// the vector kernel loads a field of all voices at once. Values per channel hold
// the eight left lanes, then the eight right ones. A lane holds exactly what a
// Voice record holds; voice() and set_voice() convert.
struct VoiceBank {
  static constexpr std::size_t kLanes = 8;

  alignas(64) double position[kLanes] = {};
  alignas(64) double start[kLanes] = {};
  alignas(64) double end[kLanes] = {};
  alignas(64) double grain_phase[kLanes] = {};
  alignas(64) double stretch_position[kLanes] = {};
  alignas(64) double grain_offset[kLanes] = {};
  alignas(64) std::uint64_t started[kLanes] = {};
  alignas(64) float filter_s1[2 * kLanes] = {};
  alignas(64) float filter_s2[2 * kLanes] = {};
  alignas(64) float held[2 * kLanes] = {};
  alignas(64) float led[2 * kLanes] = {};
  alignas(32) float velocity[kLanes] = {};
  alignas(32) float pitch[kLanes] = {};
  alignas(32) float level[kLanes] = {};
  alignas(32) float hold_phase[kLanes] = {};
  alignas(32) std::uint32_t rng[kLanes] = {};
  alignas(32) std::int32_t stage[kLanes] = {};  // EnvelopeStage values
  alignas(32) float note[kLanes] = {};          // the key, a whole number 0..127
  alignas(8) bool active[kLanes] = {};

  // Every lane in the initial voice state.
  VoiceBank();

  Voice voice(std::size_t lane) const;
  void set_voice(std::size_t lane, const Voice& voice);
  std::array<Voice, kLanes> voices() const;

  // The voice verbs (Voice::release, choke, silence) on a lane.
  void release(std::size_t lane);
  void choke(std::size_t lane);
  void silence(std::size_t lane) { active[lane] = false; }

  std::size_t active_count() const;
};

}  // namespace zelvo::dsp
