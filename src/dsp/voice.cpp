#include "dsp/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "dsp/chain_key.h"
#include "dsp/clamp.h"
#include "dsp/stereo_pair.h"

namespace zelvo::dsp {
namespace {

// Far beyond any real recording; keeps hostile sample values from overflowing
// the quantiser and the filter states.
constexpr float kSourceLimit = 1.0e6f;

// A NaN source value reads as silence, an absurd one as the limit.
ZELVO_INLINE F32x2 guard_source(F32x2 x) {
  const F32x2 limit = splat(kSourceLimit);
  const Mask32 in_range = less_equal(abs(x), limit);  // false for NaN
  if (both(in_range)) return x;
  const F32x2 limited = select(is_nan(x), splat(0.0f), copysign(limit, x));
  return select(in_range, x, limited);
}

// Source frames per output sample. A ratio that is not finite (only reachable
// with absurd tunings) holds the voice still instead of poisoning its phases.
double step_ratio(float semitones, double rate_ratio) {
  const double r = std::exp2(static_cast<double>(semitones) / 12.0) * rate_ratio;
  return r <= std::numeric_limits<double>::max() ? r : 0.0;
}

// Everything the chain needs that is fixed for one voice over one run: the
// context is constant apart from `tune`, and the voice's note, region and
// velocity do not change while it plays.
struct RunSetup {
  SourceView source;
  EnvelopeRates envelope;
  ConverterSetup converter;
  VoiceFilter filter;
  StretchSetup stretch;
  PlaybackSetup playback;
  double rate_ratio = 1.0;  // sample rate / engine rate
  float note = 60.0f;
  float velocity = 1.0f;
  float bend = 0.0f;
  float pitch_base = 0.0f;  // the key's semitones when the pitch does not glide
  float glide_coefficient = 1.0f;
  bool glide = false;
  bool chromatic = true;
  bool stretch_on = false;
};

RunSetup run_setup(const Voice& voice, const SourceView& source, const VoiceContext& context) {
  RunSetup s;
  s.source = source;
  s.envelope = envelope_rates(context.envelope, context.sample_rate);
  s.converter = converter_setup(context.converter, context.sample_rate);
  s.filter = voice_filter(context.filter, context.sample_rate, voice.velocity);
  s.rate_ratio = static_cast<double>(source.sample_rate) / static_cast<double>(context.sample_rate);
  s.note = static_cast<float>(voice.note);
  s.velocity = voice.velocity;
  s.bend = context.bend;
  s.glide = context.glide > 0.001f;
  if (s.glide) s.glide_coefficient = std::min(1.0f / (context.glide * context.sample_rate), 1.0f);
  s.chromatic = context.play_mode == PlayMode::Chromatic;
  s.pitch_base = s.chromatic ? s.note - 60.0f : 0.0f;
  s.stretch_on = context.stretch.on;
  if (s.stretch_on) {
    s.stretch = stretch_setup(context.stretch, source.sample_rate, context.sample_rate,
                              context.playback.loop, context.playback.reverse);
  }
  s.playback = playback_setup(context.playback, voice.playback, source.sample_rate);
  return s;
}

// The voice chain over `frames` samples of an active voice, specialised for one
// configuration. The voice's state is worked on in locals (nothing written to
// the sink can alias them, so they stay in registers) and stored back at the
// end. Returns the number of samples rendered: fewer than `frames` when the
// voice ended, its last sample included.
template <bool kStretch, bool kInterpolate, FilterKind kFilter, ConverterKind kConverter>
std::size_t run_chain(Voice& voice, const RunSetup& setup, const float* tune, std::size_t frames,
                      float* left, float* right) {
  const RunSetup s = setup;  // a local copy: the output stores cannot alias it
  const SourceReader<kInterpolate> read{s.source};
  EnvelopeState envelope = voice.envelope;
  float pitch = voice.pitch;
  double position = voice.playback.position;
  StretchRegisters stretch = load_stretch<kStretch>(voice.stretch, s.stretch);
  ConverterRegisters converter = load_converter(voice.converter, s.converter);
  FilterRegisters filter = load_filter(voice.filter);
  // The step ratio, recomputed only when the semitones move.
  float semitones_then = std::numeric_limits<float>::quiet_NaN();
  double ratio = 0.0;
  bool active = true;

  std::size_t i = 0;
  while (i < frames && active) {
    F32x2 out = splat(0.0f);
    bool sounding = step_envelope(envelope, s.envelope);
    if (sounding) {
      float base = s.pitch_base;
      if (s.glide) {
        pitch += (s.note - pitch) * s.glide_coefficient;
        base = s.chromatic ? pitch - 60.0f : 0.0f;
      } else {
        pitch = s.note;
      }
      const float semitones = base + tune[i] + s.bend;
      if (!(semitones == semitones_then)) {
        semitones_then = semitones;
        ratio = step_ratio(semitones, s.rate_ratio);
      }

      F32x2 x;
      if constexpr (kStretch) {
        sounding =
            read_stretched(stretch, read, s.stretch, ratio, s.playback.start, s.playback.end, x);
      } else {
        x = read_plain(read, position, active, s.playback, ratio);  // may end after this sample
      }
      if (sounding) {
        F32x2 y = convert<kConverter>(converter, s.converter, guard_source(x));
        if constexpr (kFilter != FilterKind::Off) y = svf_tick<kFilter>(y, filter, s.filter);
        out = y * splat(envelope.level * s.velocity);
      }
    }
    if (!sounding) active = false;
    left[i] += left_of(out);
    right[i] += right_of(out);
    ++i;
  }

  voice.envelope = envelope;
  voice.pitch = pitch;
  voice.playback.position = position;
  store_stretch(stretch, voice.stretch);
  store_converter(converter, voice.converter);
  store_filter(filter, voice.filter);
  voice.active = active;
  return i;
}

using RunFn = std::size_t (*)(Voice&, const RunSetup&, const float*, std::size_t, float*, float*);

// The specialisation of the key with index N.
template <std::size_t N, ChainKey kKey = ChainKey::from_index(N)>
constexpr RunFn kChainAt = &run_chain<kKey.stretch, kKey.interpolate, kKey.filter, kKey.converter>;

template <std::size_t... N>
constexpr std::array<RunFn, sizeof...(N)> chain_table(std::index_sequence<N...>) {
  return {kChainAt<N>...};
}

constexpr auto kChains = chain_table(std::make_index_sequence<ChainKey::kCount>{});

RunFn chain_of(const RunSetup& s) {
  const ChainKey key{s.stretch_on, s.converter.interpolate, converter_kind(s.converter),
                     s.filter.kind};
  return kChains[key.index()];
}

}  // namespace

void start_voice(Voice& voice, const SourceView& source, const VoiceStart& start) {
  if (source.frames < 2) return;
  voice.note = start.note;
  voice.pitch = start.glide_source ? *start.glide_source : static_cast<float>(start.note);
  voice.velocity = clamp_nan_low(start.velocity, 0.05f, 1.0f);
  voice.started = start.counter;
  voice.playback = start_playback(source.frames, source.slices, start.note, start.start_fraction,
                                  start.end_fraction, start.mode, start.reverse);
  voice.stretch = start_stretch(voice.playback.position, start.counter);
  voice.envelope = {0.0f, EnvelopeStage::Attack};
  voice.active = true;
  // The held frame stays: the first sample takes a new one.
  voice.converter.hold_phase = 1.0f;
  voice.converter.led[0] = 0.0f;
  voice.converter.led[1] = 0.0f;
  voice.filter = FilterState{};
}

StereoFrame render_voice(Voice& voice, const SourceView& source, const VoiceContext& context) {
  if (!voice.active || source.frames < 2) return {};
  const RunSetup s = run_setup(voice, source, context);
  // -0 + x is x for every float, so adding the one sample to -0 gives it exactly.
  float left = -0.0f;
  float right = -0.0f;
  chain_of(s)(voice, s, &context.tune, 1, &left, &right);
  return {left, right};
}

void render_voice_run(Voice& voice, const SourceView& source, const VoiceContext& context,
                      const float* tune, std::size_t frames, float* left, float* right) {
  std::size_t rendered = 0;
  if (frames > 0 && voice.active && source.frames >= 2) {
    const RunSetup s = run_setup(voice, source, context);
    rendered = chain_of(s)(voice, s, tune, frames, left, right);
  }
  // An inactive voice gives (0, 0), which the caller would have added as well.
  for (std::size_t i = rendered; i < frames; ++i) {
    left[i] += 0.0f;
    right[i] += 0.0f;
  }
}

StereoFrame read_frame(const SourceView& source, double position, bool interpolate) {
  if (source.frames == 0) return {};
  const F32x2 f =
      interpolate ? read_source<true>(source, position) : read_source<false>(source, position);
  return {left_of(f), right_of(f)};
}

}  // namespace zelvo::dsp
