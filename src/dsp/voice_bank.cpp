/*
 * Keeps the voices as one array per field, indexed by lane. voice() gathers a lane into a Voice
 * record and set_voice() scatters one back; release and choke make that round trip, so Voice's own
 * rules decide what changes.
 */
#include "dsp/voice_bank.h"

namespace zelvo::dsp {

VoiceBank::VoiceBank() {
  // Zero filling would not do: a default voice has a nonzero rng, and the xorshift in
  // draw_grain_offset can never leave zero.
  for (std::size_t lane = 0; lane < kLanes; ++lane) set_voice(lane, Voice{});
}

Voice VoiceBank::voice(std::size_t lane) const {
  // Stereo fields hold the left values of all lanes first, then the right ones.
  const std::size_t right = lane + kLanes;
  Voice v;
  v.started = started[lane];
  v.playback = {position[lane], start[lane], end[lane]};
  // The braces fill StretchState in declaration order, so reordering its doubles would swap values
  // without an error.
  v.stretch = {grain_phase[lane], stretch_position[lane], grain_offset[lane], rng[lane]};
  v.filter.s1[0] = filter_s1[lane];
  v.filter.s1[1] = filter_s1[right];
  v.filter.s2[0] = filter_s2[lane];
  v.filter.s2[1] = filter_s2[right];
  v.converter.hold_phase = hold_phase[lane];
  v.converter.held[0] = held[lane];
  v.converter.held[1] = held[right];
  v.converter.led[0] = led[lane];
  v.converter.led[1] = led[right];
  v.envelope = {level[lane], static_cast<EnvelopeStage>(stage[lane])};
  v.velocity = velocity[lane];
  v.pitch = pitch[lane];
  v.note = static_cast<std::uint8_t>(note[lane]);
  v.active = active[lane];
  return v;
}

// Must write each field that voice() reads, or a release or choke would put back stale state.
void VoiceBank::set_voice(std::size_t lane, const Voice& v) {
  const std::size_t right = lane + kLanes;
  started[lane] = v.started;
  position[lane] = v.playback.position;
  start[lane] = v.playback.start;
  end[lane] = v.playback.end;
  grain_phase[lane] = v.stretch.grain_phase;
  stretch_position[lane] = v.stretch.position;
  grain_offset[lane] = v.stretch.grain_offset;
  rng[lane] = v.stretch.rng;
  filter_s1[lane] = v.filter.s1[0];
  filter_s1[right] = v.filter.s1[1];
  filter_s2[lane] = v.filter.s2[0];
  filter_s2[right] = v.filter.s2[1];
  hold_phase[lane] = v.converter.hold_phase;
  held[lane] = v.converter.held[0];
  held[right] = v.converter.held[1];
  led[lane] = v.converter.led[0];
  led[right] = v.converter.led[1];
  level[lane] = v.envelope.level;
  stage[lane] = static_cast<std::int32_t>(v.envelope.stage);
  velocity[lane] = v.velocity;
  pitch[lane] = v.pitch;
  // A float holds 0 to 255 exactly, so voice() gets the same note back.
  note[lane] = static_cast<float>(v.note);
  active[lane] = v.active;
}

std::array<Voice, VoiceBank::kLanes> VoiceBank::voices() const {
  std::array<Voice, kLanes> all;
  for (std::size_t lane = 0; lane < kLanes; ++lane) all[lane] = voice(lane);
  return all;
}

// An inactive or idle lane is written back unchanged.
void VoiceBank::release(std::size_t lane) {
  Voice v = voice(lane);
  v.release();
  set_voice(lane, v);
}

void VoiceBank::choke(std::size_t lane) {
  Voice v = voice(lane);
  v.choke();
  set_voice(lane, v);
}

// A voice fading after release or choke still counts until its active flag clears.
std::size_t VoiceBank::active_count() const {
  std::size_t count = 0;
  for (const bool a : active) count += a ? 1 : 0;
  return count;
}

}  // namespace zelvo::dsp
