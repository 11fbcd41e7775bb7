#include "instrument/sampler_engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/denormals.h"
#include "base/peak.h"
#include "dsp/converter.h"
#include "dsp/render_bank.h"
#include "dsp/voice_choice.h"
#include "instrument/sample_source.h"
#include "platform/path_text.h"
#include "sample/builtin_sample.h"

namespace zelvo::instrument {

using dsp::EnvelopeStage;
using dsp::FilterCoefficients;
using dsp::FilterSettings;
using dsp::PlayMode;
using dsp::Voice;
using dsp::VoiceContext;
using dsp::VoiceStart;
using dsp::led_coefficient_for;
using dsp::pick_voice;
using dsp::render_bank;
using dsp::shared_filter_coefficients;
using dsp::start_voice;
using platform::path_from_bytes;
using sample::SampleData;
using sample::SampleSlot;
using sample::SharedSample;
using sample::make_builtin_sample;

namespace {

constexpr std::size_t kFilterInterval = 32;  // samples between shared filter updates
constexpr std::size_t kMaxRun = 256;         // longest stretch rendered at once
constexpr float kPreviewVelocity = 0.9f;
constexpr float kMeterDecay = 0.85f;
constexpr float kOutputLimit = 2.0f;
constexpr float kPitchBendRange = 2.0f;        // semitones either way
constexpr float kModWheelCutoffDepth = 0.85f;  // the share of the cutoff a full wheel takes away
constexpr std::uint8_t kModWheelController = 1;

float engine_rate_from(float host_rate) {
  // NaN and rates below 8 kHz are treated as 8 kHz.
  return host_rate >= kMinEngineRate ? host_rate : kMinEngineRate;
}

// Writes the smoother's next `count` values; true when it was still gliding.
bool advance_into(params::Smoother& smoother, float* out, std::size_t count) {
  if (smoother.steps_left() == 0) {
    std::fill(out, out + count, smoother.current());
    return false;
  }
  for (std::size_t j = 0; j < count; ++j) out[j] = smoother.next();
  return true;
}

// Whether the shared filter values of the snapshot already are these.
bool same_filter(const FilterSettings& filter, float cutoff, float resonance,
                 const FilterCoefficients& shared) {
  return filter.cutoff == cutoff && filter.resonance == resonance && filter.shared == shared;
}

// The ±2 limit; a NaN, which no clamp can bound, becomes silence.
float limit_output(float value) {
  return std::isnan(value) ? 0.0f : std::clamp(value, -kOutputLimit, kOutputLimit);
}

}  // namespace

SamplerEngine::SamplerEngine() {
  auto builtin = std::make_shared<const SampleData>(make_builtin_sample());
  params_ = std::make_shared<SamplerParams>();
  current_ = builtin;
  source_ = sample_source(*current_);
  slot_ = std::make_shared<SampleSlot>(std::move(builtin));
  feedback_ = std::make_shared<FeedbackCells>();
  host_sample_rate_ = std::make_shared<std::atomic<float>>(44100.0f);
  loads_ = std::make_unique<SampleLoadQueue>(slot_, params_->sample_path);
}

bool SamplerEngine::initialize(float sample_rate, std::uint32_t max_block_frames) {
  host_sample_rate_->store(sample_rate, std::memory_order_relaxed);
  activation_ = Activation{sample_rate, max_block_frames};
  start_restore_if_due();
  reset();
  return true;
}

void SamplerEngine::start_restore_if_due() {
  // Decided and queued under the "sample-path" lock, so that a load cannot record
  // another path in between: it either did so before, or it is superseded now.
  const bool started = params_->sample_path->with_lock([this](const std::string& saved) {
    if (saved.empty()) return false;
    const std::optional<std::string>& playing = current_->path();
    if (playing && *playing == saved) return false;
    const std::optional<std::filesystem::path> path = path_from_bytes(saved);
    if (!path) return false;
    // Also when the file is gone: the restore's error tells the editor why.
    loads_->restore(*path, restore_listener_);
    return true;
  });
  if (!started && restore_listener_) restore_listener_(RestoreOutcome::NotStarted);
}

void SamplerEngine::reset() {
  voices_ = dsp::VoiceBank{};
  pitch_bend_ = 0.0f;
  mod_wheel_ = 0.0f;
}

void SamplerEngine::set_tempo(std::optional<double> bpm) { tempo_ = usable_tempo(bpm); }

void SamplerEngine::pick_up_pending_sample() {
  SharedSample next = slot_->take_pending();
  if (!next) return;
  slot_->retire(std::exchange(current_, std::move(next)));
  source_ = sample_source(*current_);
  for (std::size_t i = 0; i < kVoiceCount; ++i) voices_.silence(i);
}

struct SamplerEngine::BlockOutput {
  float* left = nullptr;  // null when the host gave no such channel
  float* right = nullptr;
  float peak_left = 0.0f;
  float peak_right = 0.0f;
};

struct SamplerEngine::StretchBuffers {
  // Smoothed values for every sample of the stretch.
  float tune[kMaxRun];
  float cutoff[kMaxRun];
  float resonance[kMaxRun];
  float gain_db[kMaxRun];
  float gain[kMaxRun];  // linear
  // What the voices add up to.
  float sum_left[kMaxRun] = {};
  float sum_right[kMaxRun] = {};
};

bool SamplerEngine::process(float* const* outputs, std::size_t channel_count, std::size_t frames,
                            std::span<const params::NoteEvent> events) {
  const base::DenormalsFlushed flushed;
  pick_up_pending_sample();
  // Parameter changes at the block's first frame, before any other event, apply
  // before anything reads the parameters: the usual case costs no extra stretch.
  std::size_t leading = 0;
  while (leading < events.size() && events[leading].is_param() && events[leading].offset == 0) {
    params::apply_param_event(events[leading++]);
  }
  events = events.subspan(leading);
  play_preview_note();
  const float engine_rate = engine_rate_from(host_sample_rate_->load(std::memory_order_relaxed));
  VoiceContext context = block_snapshot(engine_rate);
  update_smoothers(engine_rate);

  BlockOutput out;
  out.left = channel_count >= 1 ? outputs[0] : nullptr;
  out.right = channel_count >= 2 ? outputs[1] : nullptr;
  const bool silent = idle(events);
  if (silent) {
    render_idle_block(out, frames);
  } else {
    render_stretches(context, frames, events, out);
  }
  publish_feedback(out.peak_left, out.peak_right, context.stretch.on);
  return silent;
}

void SamplerEngine::play_preview_note() {
  const std::uint32_t preview = feedback_->preview_note.exchange(0, std::memory_order_relaxed);
  if (preview >= 1 && preview <= 127) note_on(static_cast<std::uint8_t>(preview), kPreviewVelocity);
}

VoiceContext SamplerEngine::block_snapshot(float engine_rate) const {
  const SamplerParams& p = *params_;
  VoiceContext c;
  c.sample_rate = engine_rate;
  c.glide = p.glide.value();
  c.play_mode = p.play_mode_value();
  c.playback.loop_xfade = p.loop_xfade.value();
  c.playback.loop = p.loop.value();
  c.playback.reverse = p.reverse.value();
  c.stretch.on = p.stretch.value();
  c.stretch.speed = p.speed.value();
  c.stretch.grain = p.grain.value();
  c.stretch.jitter = p.jitter.value();
  // Sync stretches the region to its beats at the tempo of this block. (Asked
  // here first: an idle block stays as cheap as it was.)
  if (p.sync.index() != 0) {
    if (const auto synced = sync_speed(p, source_.frames, source_.sample_rate, tempo_)) {
      c.stretch.on = true;
      c.stretch.speed = *synced;
    }
  }
  c.converter.dac = p.dac_value();
  c.converter.bits = p.bits.value();
  c.converter.rate = p.rate.value();
  c.converter.led = p.led.value();
  c.converter.led_coefficient = led_coefficient_for(engine_rate);
  // The cutoff, resonance and shared coefficients follow with the first filter update.
  c.filter.mode = p.flt_mode_value();
  c.filter.vel_to_filter = p.vel_flt.value();
  c.envelope.attack = p.atk.value();
  c.envelope.decay = p.dec.value();
  c.envelope.sustain = p.sus.value();
  c.envelope.release = p.rel.value();
  return c;
}

void SamplerEngine::update_smoothers(float engine_rate) {
  for (params::FloatParam* smoothed : params_->smoothed()) smoothed->update_smoother(engine_rate);
}

// Nothing sounds and nothing will start.
bool SamplerEngine::idle(std::span<const params::NoteEvent> events) const {
  return events.empty() && voices_.active_count() == 0;
}

// Silence, with the smoothers moved on exactly as the sample loop would.
void SamplerEngine::render_idle_block(BlockOutput& out, std::size_t frames) {
  for (params::FloatParam* smoothed : params_->smoothed()) {
    params::Smoother& smoother = smoothed->smoother();
    for (std::size_t i = 0; i < frames && smoother.steps_left() > 0; ++i) smoother.next();
  }
  if (out.left != nullptr) std::fill(out.left, out.left + frames, 0.0f);
  if (out.right != nullptr) std::fill(out.right, out.right + frames, 0.0f);
}

// The block runs in stretches of up to kMaxRun samples that end at the next
// event; the events of a sample apply before it is rendered. A parameter event
// refreshes the snapshot at its frame, and its smoothing starts there. Parameter
// events at the block's end apply after its last sample.
void SamplerEngine::render_stretches(VoiceContext& context, std::size_t frames,
                                     std::span<const params::NoteEvent> events, BlockOutput& out) {
  std::size_t next_event = 0;
  std::size_t i = 0;
  while (i < frames) {
    bool params_moved = false;
    while (next_event < events.size() && events[next_event].offset <= i) {
      params_moved |= events[next_event].is_param();
      apply_event(events[next_event++]);
    }
    const bool filter_mode_moved = params_moved && refresh_snapshot(context);
    std::size_t end = std::min(frames, i + kMaxRun);
    if (next_event < events.size()) end = std::min<std::size_t>(end, events[next_event].offset);
    context.bend = pitch_bend_;
    render_stretch(context, i, end - i, filter_mode_moved, out);
    i = end;
  }
  for (; next_event < events.size(); ++next_event) {
    if (events[next_event].is_param()) apply_event(events[next_event]);
  }
}

// The snapshot after parameter events: what the block reads of the parameters
// again, with the filter values kept until the next filter update. True when
// the filter mode changed, so that the shared coefficients are due at once.
bool SamplerEngine::refresh_snapshot(VoiceContext& context) {
  VoiceContext fresh = block_snapshot(context.sample_rate);
  const bool mode_moved = fresh.filter.mode != context.filter.mode;
  fresh.filter.cutoff = context.filter.cutoff;
  fresh.filter.resonance = context.filter.resonance;
  fresh.filter.shared = context.filter.shared;
  context = fresh;
  update_smoothers(context.sample_rate);
  return mode_moved;
}

void SamplerEngine::render_stretch(VoiceContext& context, std::size_t first, std::size_t length,
                                   bool filter_due, BlockOutput& out) {
  StretchBuffers buffers;
  const bool filter_gliding = fill_smoothed_values(buffers, length);
  render_voices_with_filter_updates(context, buffers, first, length, filter_gliding, filter_due);
  write_output(buffers, first, length, out);
}

// A smoother at rest fills; true when the cutoff or resonance glides.
bool SamplerEngine::fill_smoothed_values(StretchBuffers& buffers, std::size_t length) {
  SamplerParams& p = *params_;
  const bool cutoff_gliding = advance_into(p.cutoff.smoother(), buffers.cutoff, length);
  const bool resonance_gliding = advance_into(p.res.smoother(), buffers.resonance, length);
  advance_into(p.tune.smoother(), buffers.tune, length);
  advance_into(p.out_gain.smoother(), buffers.gain_db, length);
  return cutoff_gliding || resonance_gliding;
}

// The shared filter is recomputed on every 32nd sample of the block (and on the
// first of the stretch when `filter_due`); the voices render in runs that end
// only where it actually changes.
void SamplerEngine::render_voices_with_filter_updates(VoiceContext& context,
                                                      StretchBuffers& buffers, std::size_t first,
                                                      std::size_t length, bool filter_gliding,
                                                      bool filter_due) {
  std::size_t run_start = 0;
  const std::size_t first_update =
      filter_due ? 0 : (kFilterInterval - first % kFilterInterval) % kFilterInterval;
  for (std::size_t j = first_update; j < length;
       j = (first + j) / kFilterInterval * kFilterInterval + kFilterInterval - first) {
    // At rest, every update of this stretch gives what the first one gave.
    if (j > first_update && !filter_gliding) break;
    const float cutoff =
        std::clamp(buffers.cutoff[j] * (1.0f - kModWheelCutoffDepth * mod_wheel_), 80.0f, 20000.0f);
    const float resonance = buffers.resonance[j];
    const FilterCoefficients shared =
        shared_filter_coefficients(context.filter.mode, cutoff, resonance, context.sample_rate);
    if (same_filter(context.filter, cutoff, resonance, shared)) continue;
    render_voices(context, buffers, run_start, j);
    run_start = j;
    context.filter.cutoff = cutoff;
    context.filter.resonance = resonance;
    context.filter.shared = shared;
  }
  render_voices(context, buffers, run_start, length);
}

void SamplerEngine::render_voices(const VoiceContext& context, StretchBuffers& buffers,
                                  std::size_t from, std::size_t to) {
  if (to <= from) return;
  render_bank(voices_, source_, context, buffers.tune + from, to - from, buffers.sum_left + from,
              buffers.sum_right + from);
}

// The output gain, the ±2 limit and the peaks, in loops without branches or
// stores through the host's pointers, so that they run on whole vectors.
void SamplerEngine::write_output(StretchBuffers& buffers, std::size_t first, std::size_t length,
                                 BlockOutput& out) {
  for (std::size_t j = 0; j < length; ++j) {
    if (buffers.gain_db[j] != gain_db_) {
      gain_db_ = buffers.gain_db[j];
      gain_linear_ = gain_db_ > -100.0f ? std::pow(10.0f, gain_db_ * 0.05f) : 0.0f;
    }
    buffers.gain[j] = gain_linear_;
  }
  float* left = buffers.sum_left;
  float* right = buffers.sum_right;
  for (std::size_t j = 0; j < length; ++j) {
    left[j] = limit_output(buffers.gain[j] * left[j]);
    right[j] = limit_output(buffers.gain[j] * right[j]);
  }
  if (out.left != nullptr) std::copy(left, left + length, out.left + first);
  if (out.right != nullptr) std::copy(right, right + length, out.right + first);
  out.peak_left = base::peak_magnitude(left, length, out.peak_left);
  out.peak_right = base::peak_magnitude(right, length, out.peak_right);
}

void SamplerEngine::publish_feedback(float peak_left, float peak_right, bool stretch) {
  const auto decayed = [](float block_peak, float previous) {
    const float decay = previous * kMeterDecay;
    return std::isnan(decay) ? block_peak : std::max(block_peak, decay);
  };
  FeedbackCells& cells = *feedback_;
  cells.meter_left.store(decayed(peak_left, cells.meter_left.load(std::memory_order_relaxed)),
                         std::memory_order_relaxed);
  cells.meter_right.store(decayed(peak_right, cells.meter_right.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);

  std::optional<std::size_t> latest;
  for (std::size_t i = 0; i < kVoiceCount; ++i) {
    if (voices_.active[i] && (!latest || voices_.started[i] >= voices_.started[*latest]))
      latest = i;
  }
  const std::size_t frame_count = current_->frame_count();
  float playhead = -1.0f;
  if (latest && frame_count >= 2) {
    const double position = stretch ? voices_.stretch_position[*latest] : voices_.position[*latest];
    playhead =
        static_cast<float>(std::clamp(position / static_cast<double>(frame_count), 0.0, 1.0));
  }
  cells.playhead.store(playhead, std::memory_order_relaxed);
  cells.tempo.store(static_cast<float>(tempo_), std::memory_order_relaxed);
}

void SamplerEngine::apply_event(const params::NoteEvent& event) {
  if (event.is_param()) {
    params::apply_param_event(event);
    return;
  }
  switch (event.kind) {
    case params::NoteEvent::Kind::NoteOn:
      note_on(event.note, event.value);
      break;
    case params::NoteEvent::Kind::NoteOff:
      note_off(event.note);
      break;
    case params::NoteEvent::Kind::PitchBend:
      if (!std::isnan(event.value)) pitch_bend_ = (2.0f * event.value - 1.0f) * kPitchBendRange;
      break;
    case params::NoteEvent::Kind::ControlChange:
      if (event.controller == kModWheelController && !std::isnan(event.value)) {
        mod_wheel_ = std::clamp(event.value, 0.0f, 1.0f);
      }
      break;
    default:
      break;
  }
}

void SamplerEngine::note_on(std::uint8_t note, float velocity) {
  if (note > 127) return;
  const SamplerParams& p = *params_;
  const PlayMode mode = p.play_mode_value();
  const bool mono = p.mono.value();

  // Slice mode chokes the held slices unless asked not to; every mode chokes in mono.
  if (mode == PlayMode::Slice ? (p.slice_choke.value() || mono) : mono) {
    for (std::size_t i = 0; i < kVoiceCount; ++i) voices_.choke(i);
  }

  const VoiceStart start{
      .note = note,
      // NaN velocities play at the quietest level rather than poisoning the voice.
      .velocity = std::isnan(velocity) ? 0.0f : velocity,
      .counter = ++note_counter_,
      .start_fraction = p.start.value(),
      .end_fraction = p.end.value(),
      .mode = mode,
      .reverse = p.reverse.value(),
      // A mono glide starts at the last note played.
      .glide_source = mono && p.glide.value() > 0.001f ? last_note_ : std::nullopt,
  };
  last_note_ = static_cast<float>(note);
  const std::size_t lane = pick_voice(voices_);
  Voice voice = voices_.voice(lane);
  start_voice(voice, source_, start);
  voices_.set_voice(lane, voice);
}

void SamplerEngine::note_off(std::uint8_t note) {
  if (params_->play_mode_value() == PlayMode::OneShot) return;
  for (std::size_t i = 0; i < kVoiceCount; ++i) {
    if (voices_.note[i] == static_cast<float>(note)) voices_.release(i);
  }
}

}  // namespace zelvo::instrument
