#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "dsp/converter.h"
#include "dsp/envelope.h"
#include "dsp/filter.h"
#include "dsp/modes.h"
#include "dsp/playback.h"
#include "dsp/source_reader.h"
#include "dsp/time_stretch.h"
#include "dsp/voice_context.h"

namespace zelvo::dsp {

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

// One sounding note: what it plays and each stage's state. The initial state
// is the value-initialised record.
struct Voice {
  std::uint64_t started = 0;  // the note counter when it started
  PlaybackState playback;
  StretchState stretch;
  FilterState filter;
  ConverterState converter;
  EnvelopeState envelope;
  float velocity = 1.0f;
  float pitch = 60.0f;  // the sounding key, which glides toward `note`
  std::uint8_t note = 60;
  bool active = false;

  // What the engine does to a voice besides starting it. Release and choke
  // fade only a voice that still sounds: an ended one stays ended.

  // A note-off: the level falls at the release slope, also out of a choke fade.
  void release() {
    if (sounding()) envelope.stage = EnvelopeStage::Release;
  }
  // A choking note-on: the level falls to silence in 3 ms.
  void choke() {
    if (sounding()) envelope.stage = EnvelopeStage::Choke;
  }
  // Stops at once, without a fade: the sample it plays is being replaced.
  void silence() { active = false; }

 private:
  bool sounding() const { return active && envelope.stage != EnvelopeStage::Idle; }
};

// What a note-on gives the voice it starts.
struct VoiceStart {
  std::uint8_t note = 60;
  float velocity = 1.0f;
  std::uint64_t counter = 0;  // the note counter, stamped into `started`
  float start_fraction = 0.0f;
  float end_fraction = 1.0f;
  PlayMode mode = PlayMode::Chromatic;
  bool reverse = false;
  std::optional<float> glide_source = std::nullopt;  // the pitch it starts at, when it glides
};

// Sets a voice up over its region of `source`. Does nothing for sources of
// fewer than 2 frames.
void start_voice(Voice& voice, const SourceView& source, const VoiceStart& start);

// The voice's next output frame; advances it. (0, 0) for an inactive voice.
StereoFrame render_voice(Voice& voice, const SourceView& source, const VoiceContext& context);

// Renders `frames` consecutive samples of one voice and ADDS them to `left` and
// `right`. `tune` holds the smoothed tune for each of those samples; every other
// context field is constant over the run. Produces exactly what `frames` calls of
// render_voice would, with context.tune = tune[i] for sample i.
void render_voice_run(Voice& voice, const SourceView& source, const VoiceContext& context,
                      const float* tune, std::size_t frames, float* left, float* right);

// Reads the source at a fractional position, clamped to the sample.
StereoFrame read_frame(const SourceView& source, double position, bool interpolate);

}  // namespace zelvo::dsp
