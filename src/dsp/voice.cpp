#include "dsp/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "dsp/clamp.h"
#include "dsp/converter.h"
#include "dsp/envelope.h"
#include "dsp/filter.h"
#include "dsp/source_reader.h"
#include "dsp/stereo_pair.h"
#include "dsp/time_stretch.h"

namespace zelvo {
namespace {

constexpr double kMinRegionFrames = 64.0;
constexpr std::uint8_t kFirstSliceNote = 48;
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
  double start = 0.0;
  double end = 0.0;
  double rate_ratio = 1.0;  // sample rate / engine rate
  float note = 60.0f;
  float velocity = 1.0f;
  float bend = 0.0f;
  float pitch_base = 0.0f;  // the key's semitones when the pitch does not glide
  float glide_coefficient = 1.0f;
  bool glide = false;
  bool chromatic = true;
  bool stretch_on = false;
  bool loop = false;
  bool reverse = false;
  bool crossfade = false;
  double crossfade_length = 0.0;  // X, frames
  double crossfade_from = 0.0;    // end - X: the forward fade begins here
  double crossfade_until = 0.0;   // start + X: the reverse fade runs until here
};

RunSetup run_setup(const Voice& voice, const SampleData& sample, const VoiceContext& context) {
  RunSetup s;
  s.source = source_view(sample);
  s.envelope = envelope_rates(context);
  s.converter = converter_setup(context);
  s.filter = voice_filter(context, voice.velocity);
  s.start = voice.start;
  s.end = voice.end;
  s.rate_ratio =
      static_cast<double>(sample.sample_rate()) / static_cast<double>(context.sample_rate);
  s.note = static_cast<float>(voice.note);
  s.velocity = voice.velocity;
  s.bend = context.bend;
  s.glide = context.glide > 0.001f;
  if (s.glide) s.glide_coefficient = std::min(1.0f / (context.glide * context.sample_rate), 1.0f);
  s.chromatic = context.play_mode == PlayMode::Chromatic;
  s.pitch_base = s.chromatic ? s.note - 60.0f : 0.0f;
  s.stretch_on = context.stretch;
  s.loop = context.loop_on;
  s.reverse = context.reverse;
  if (s.stretch_on) {
    s.stretch = stretch_setup(context, sample.sample_rate());
  } else if (s.loop && context.loop_xfade > 0.1f) {
    const double length = std::max(voice.end - voice.start, 1.0);
    const double x = std::min(
        static_cast<double>(sample.sample_rate()) * static_cast<double>(context.loop_xfade) * 0.001,
        length * 0.25);
    if (x >= 2.0) {
      s.crossfade = true;
      s.crossfade_length = x;
      s.crossfade_from = voice.end - x;
      s.crossfade_until = voice.start + x;
    }
  }
  return s;
}

ZELVO_INLINE F32x2 crossfade(F32x2 a, F32x2 b, double d, double length) {
  const auto f = static_cast<float>(clamp_nan_low(d / length, 0.0, 1.0));
  return a * splat(1.0f - f) + b * splat(f);
}

// Plain playback: read at the position, fade over the loop seam, advance. Past
// the region without loop the voice ends after this sample.
template <bool kInterpolate>
ZELVO_INLINE F32x2 read_plain(double& position, bool& active, const RunSetup& s, double r) {
  F32x2 frame = read_source<kInterpolate>(s.source, position);
  if (s.crossfade) {
    if (!s.reverse) {
      if (position >= s.crossfade_from) {
        const double d = position - s.crossfade_from;
        frame = crossfade(frame, read_source<kInterpolate>(s.source, s.start + d), d,
                          s.crossfade_length);
      }
    } else if (position <= s.crossfade_until) {
      const double d = s.crossfade_until - position;
      frame = crossfade(frame, read_source<kInterpolate>(s.source, (s.end - 1.0) - d), d,
                        s.crossfade_length);
    }
  }
  if (!s.reverse) {
    position += r;
    if (position >= s.end) {
      if (s.loop) {
        position = s.start;
      } else {
        active = false;
      }
    }
  } else {
    position -= r;
    if (position <= s.start) {
      if (s.loop) {
        position = std::max(s.end - 1.0, s.start);
      } else {
        active = false;
      }
    }
  }
  return frame;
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
  EnvelopeState envelope{voice.level, voice.stage};
  float pitch = voice.pitch;
  double position = voice.position;
  StretchState stretch{voice.grain_phase, voice.stretch_position, voice.grain_offset, voice.rng};
  if constexpr (kStretch) stretch.window = window_cosine(stretch.grain_phase, s.stretch);
  ConverterState converter = converter_state(voice, s.converter);
  FilterState filter{pair(voice.filter_state[0][0], voice.filter_state[1][0]),
                     pair(voice.filter_state[0][1], voice.filter_state[1][1])};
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
            read_stretched<kInterpolate>(stretch, s.source, s.stretch, ratio, s.start, s.end, x);
      } else {
        x = read_plain<kInterpolate>(position, active, s, ratio);  // may end after this sample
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

  voice.level = envelope.level;
  voice.stage = envelope.stage;
  voice.pitch = pitch;
  voice.position = position;
  voice.grain_phase = stretch.grain_phase;
  voice.stretch_position = stretch.base;
  voice.grain_offset = stretch.grain_offset;
  voice.rng = stretch.rng;
  store_converter_state(converter, voice);
  voice.filter_state[0][0] = left_of(filter.s1);
  voice.filter_state[1][0] = right_of(filter.s1);
  voice.filter_state[0][1] = left_of(filter.s2);
  voice.filter_state[1][1] = right_of(filter.s2);
  voice.active = active;
  return i;
}

using RunFn = std::size_t (*)(Voice&, const RunSetup&, const float*, std::size_t, float*, float*);

// The specialisations, indexed by chain_of.
template <std::size_t N>
constexpr RunFn kChainAt =
    &run_chain<(N & 16u) != 0, (N & 8u) != 0, static_cast<FilterKind>(N & 3u),
               static_cast<ConverterKind>((N >> 2) & 1u)>;

template <std::size_t... N>
constexpr std::array<RunFn, sizeof...(N)> chain_table(std::index_sequence<N...>) {
  return {kChainAt<N>...};
}

constexpr auto kChains = chain_table(std::make_index_sequence<32>{});

std::size_t chain_of(const RunSetup& s) {
  return (s.stretch_on ? 16u : 0u) + (s.converter.interpolate ? 8u : 0u) +
         (static_cast<std::size_t>(converter_kind(s.converter)) << 2) +
         static_cast<std::size_t>(s.filter.kind);
}

}  // namespace

void start_voice(Voice& voice, std::uint8_t note, float velocity, std::uint64_t counter,
                 const SampleData& sample, float start_fraction, float end_fraction, PlayMode mode,
                 bool reverse, std::optional<float> glide_source) {
  const std::size_t frame_count = sample.frame_count();
  if (frame_count < 2) return;
  const auto frames = static_cast<double>(frame_count);

  double start = 0.0;
  double end = frames;
  const SliceMarkers& slices = sample.slices();
  if (mode == PlayMode::Slice && !slices.empty()) {
    const std::size_t m = slices.size();
    std::size_t index = note >= kFirstSliceNote ? note - kFirstSliceNote : 0u;
    if (index >= m) index %= m;
    start = static_cast<double>(slices[index]) * frames;
    end = index + 1 < m ? static_cast<double>(slices[index + 1]) * frames : frames;
  } else {
    start = static_cast<double>(clamp_nan_low(start_fraction, 0.0f, 0.99f)) * frames;
    end = static_cast<double>(clamp_nan_low(end_fraction, start_fraction + 0.01f, 1.0f)) * frames;
  }
  end = std::min(std::max(end, start + kMinRegionFrames), frames);

  voice.note = note;
  voice.pitch = glide_source ? *glide_source : static_cast<float>(note);
  voice.velocity = clamp_nan_low(velocity, 0.05f, 1.0f);
  voice.started = counter;
  voice.start = start;
  voice.end = end;
  voice.position = reverse ? std::max(end - 1.0, start) : start;
  voice.stretch_position = voice.position;
  voice.grain_phase = 0.0;
  voice.grain_offset = 0.0;
  voice.rng = (static_cast<std::uint32_t>(counter) * 1664525u + 1013904223u) | 1u;
  voice.stage = EnvelopeStage::Attack;
  voice.active = true;
  voice.level = 0.0f;
  voice.hold_phase = 1.0f;  // the converter takes a value on the first sample
  voice.led_state[0] = 0.0f;
  voice.led_state[1] = 0.0f;
  voice.filter_state[0][0] = 0.0f;
  voice.filter_state[0][1] = 0.0f;
  voice.filter_state[1][0] = 0.0f;
  voice.filter_state[1][1] = 0.0f;
}

StereoFrame render_voice(Voice& voice, const SampleData& sample, const VoiceContext& context) {
  if (!voice.active || sample.frame_count() < 2) return {};
  const RunSetup s = run_setup(voice, sample, context);
  // -0 + x is x for every float, so adding the one sample to -0 gives it exactly.
  float left = -0.0f;
  float right = -0.0f;
  kChains[chain_of(s)](voice, s, &context.tune, 1, &left, &right);
  return {left, right};
}

void render_voice_run(Voice& voice, const SampleData& sample, const VoiceContext& context,
                      const float* tune, std::size_t frames, float* left, float* right) {
  std::size_t rendered = 0;
  if (frames > 0 && voice.active && sample.frame_count() >= 2) {
    const RunSetup s = run_setup(voice, sample, context);
    rendered = kChains[chain_of(s)](voice, s, tune, frames, left, right);
  }
  // An inactive voice gives (0, 0), which the caller would have added as well.
  for (std::size_t i = rendered; i < frames; ++i) {
    left[i] += 0.0f;
    right[i] += 0.0f;
  }
}

StereoFrame read_frame(const SampleData& sample, double position, bool interpolate) {
  const SourceView source = source_view(sample);
  if (source.frames == 0) return {};
  const F32x2 f =
      interpolate ? read_source<true>(source, position) : read_source<false>(source, position);
  return {left_of(f), right_of(f)};
}

}  // namespace zelvo
