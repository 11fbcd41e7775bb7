/*
 * Drives `SamplerEngine` one audio block at a time and checks its voices, envelopes, meters and
 * rendered samples, often for exact equality. Tests build their own engines, so no state passes
 * from one test to another. The usual path is to initialize an engine, publish a sample, render an
 * empty block to take it up, set parameters, then render blocks with events and read the engine's
 * state. That order matters: parameter writes, published samples and preview notes take effect in
 * a later render, and event offsets count from the start of the block they are passed with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "instrument/sampler_engine.h"

namespace zelvo::instrument {

using namespace zelvo::dsp;
using namespace zelvo::params;
using namespace zelvo::sample;

namespace {

using params::NoteEvent;

// Renders `frames` stereo frames in one block.
struct Block {
  std::vector<float> left;
  std::vector<float> right;
};

// The buffers start as zeros and are new for each call, so nothing carries over between blocks
// except the engine's own state. With `frames` at 0 both vectors are empty and the engine is still
// called, which `playing` relies on. The flag returned by `process` is dropped here; the
// idle-block test calls `process` itself to read it.
Block render(SamplerEngine& plugin, std::size_t frames, std::vector<NoteEvent> events = {}) {
  Block block{std::vector<float>(frames), std::vector<float>(frames)};
  float* channels[2] = {block.left.data(), block.right.data()};
  plugin.process(channels, 2, frames, events);
  return block;
}

// Both channels hold the same level throughout, so a change in the output comes from the engine
// and not from the material. The default rate differs from the 48 kHz host rate of `playing`;
// tests that need one source frame per output sample pass 48000.
SharedSample constant_sample(std::size_t frames, float value, float rate = 44100.0f) {
  return std::make_shared<const SampleData>("c.wav", std::nullopt, rate,
                                            std::vector<float>(frames, value),
                                            std::vector<float>(frames, value));
}

// A fresh instance at 48 kHz playing `sample`.
std::unique_ptr<SamplerEngine> playing(SharedSample sample, float rate = 48000.0f) {
  auto plugin = std::make_unique<SamplerEngine>();
  plugin->initialize(rate, 512);
  // A null `sample` leaves the built-in one in place. The empty block that follows is needed
  // because publishing alone does not change what the engine plays; without it, the swap would
  // happen in a test's first real block.
  if (sample) plugin->slot()->publish(std::move(sample));
  render(*plugin, 0);  // picks the sample up
  return plugin;
}

std::size_t active_voices(const SamplerEngine& plugin) {
  std::size_t count = 0;
  for (const Voice& v : plugin.voices()) count += v.active ? 1 : 0;
  return count;
}

using Timeline = std::vector<std::pair<std::size_t, NoteEvent>>;

// Renders `total` frames in blocks of `block`, each block getting the events of
// `timeline` that fall inside it; returns the left channel.
std::vector<float> render_timeline(SamplerEngine& plugin, const Timeline& timeline,
                                   std::size_t total, std::size_t block) {
  // Rebases absolute frames to block offsets on a copy, so the offsets stored in `timeline` are
  // overwritten and can be left at 0. With blocks of 33, an event at frame 70 falls in the block
  // starting at 66 and gets offset 4. Events keep their timeline order, so `timeline` must be
  // sorted by frame. The window is half-open, so an event on a boundary goes to the later block,
  // once.
  std::vector<float> out;
  for (std::size_t first = 0; first < total; first += block) {
    std::vector<NoteEvent> events;
    for (const auto& [frame, event] : timeline) {
      if (frame >= first && frame < first + block) {
        NoteEvent e = event;
        e.offset = static_cast<std::uint32_t>(frame - first);
        events.push_back(e);
      }
    }
    // The last block is cut to what remains: for 2000 frames in blocks of 256 it starts at 1792
    // and has 208 frames.
    const Block b = render(plugin, std::min(block, total - first), events);
    out.insert(out.end(), b.left.begin(), b.left.end());
  }
  return out;
}

TEST(Engine, FreshInstancePlaysTheBuiltInSampleAtFortyFourOneUntilInitialized) {
  SamplerEngine plugin;
  // The instance is deliberately left without `initialize`, which is why it isn't built with
  // `playing`. A playhead of -1 means that no voice is sounding.
  EXPECT_EQ(plugin.host_sample_rate()->load(), 44100.0f);
  EXPECT_EQ(plugin.current_sample(), plugin.slot()->display());
  EXPECT_EQ(plugin.current_sample()->frame_count(), 37485u);
  EXPECT_EQ(active_voices(plugin), 0u);
  EXPECT_EQ(plugin.feedback()->playhead.load(), -1.0f);
  const Block silent = render(plugin, 64);
  for (float v : silent.left) EXPECT_EQ(v, 0.0f);
  render(plugin, 64, {NoteEvent::note_on(0, 60, 1.0f)});
  EXPECT_EQ(active_voices(plugin), 1u);
  EXPECT_GE(plugin.feedback()->playhead.load(), 0.0f);
}

TEST(Engine, NinthNoteStealsTheEarliestStartedVoice) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  std::vector<NoteEvent> eight;
  // Offsets 0 to 7 give the eight voices distinct start times, with note 60 in voice 0 as the
  // earliest. They take start numbers 1 to 8, so the stealing note below must get 9.
  for (std::uint8_t n = 0; n < 8; ++n) eight.push_back(NoteEvent::note_on(n, 60 + n, 1.0f));
  render(*plugin, 64, eight);
  ASSERT_EQ(active_voices(*plugin), 8u);
  // A single frame advances the new envelope by exactly one step. The attack here takes 96
  // samples, 2 ms at 48 kHz, so a restart from 0 gives 1/96, while carrying on from the old
  // voice's level after its 64 samples would give far more.
  render(*plugin, 1, {NoteEvent::note_on(0, 80, 1.0f)});
  const Voice stolen = plugin->voices()[0];
  EXPECT_EQ(stolen.note, 80);
  EXPECT_EQ(stolen.started, 9u);
  EXPECT_EQ(stolen.envelope.stage, EnvelopeStage::Attack);
  EXPECT_FLOAT_EQ(stolen.envelope.level, 1.0f / 96.0f)
      << "a stolen voice restarts its attack from 0";
  EXPECT_EQ(plugin->voices()[1].note, 61);
}

TEST(Engine, TwoNoteOnsAtOneOffsetTakeTwoVoicesInQueueOrder) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  // Neither note may replace the other although they share an offset: the first in the queue takes
  // the lower voice, and the counter goes up once per note-on.
  render(*plugin, 64, {NoteEvent::note_on(10, 60, 1.0f), NoteEvent::note_on(10, 67, 1.0f)});
  EXPECT_EQ(plugin->voices()[0].note, 60);
  EXPECT_EQ(plugin->voices()[1].note, 67);
  EXPECT_EQ(plugin->note_counter(), 2u);
}

TEST(Engine, SliceChokeFadesEverySoundingVoiceIncludingTheSameKey) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  plugin->params()->play_mode.set_plain(2.0f);  // Slice, choke on by default
  render(*plugin, 200, {NoteEvent::note_on(0, 48, 1.0f)});
  // One frame is enough to apply the note-on and short enough to catch voice 0 while it is still
  // fading. The 200 frames after it outlast the 144-sample fade, which frees voice 0 for the third
  // note.
  render(*plugin, 1, {NoteEvent::note_on(0, 49, 1.0f)});
  EXPECT_EQ(plugin->voices()[0].envelope.stage, EnvelopeStage::Choke);
  render(*plugin, 200);
  render(*plugin, 1, {NoteEvent::note_on(0, 49, 1.0f)});
  EXPECT_EQ(plugin->voices()[1].envelope.stage, EnvelopeStage::Choke)
      << "the same key is choked too";
  // Choke at 48 kHz silences a full-level voice within 144 samples.
  EXPECT_EQ(plugin->voices()[0].envelope.stage, EnvelopeStage::Attack)
      << "the faded first voice is reused";
  // 150 samples is just over the 144 that a choke from full level needs, so voice 1 must have
  // ended while the voice that choked it plays on.
  render(*plugin, 150);
  EXPECT_FALSE(plugin->voices()[1].active);
  EXPECT_TRUE(plugin->voices()[0].active);
}

TEST(Engine, MonoGlideStartsAtTheLastNoteAndChokesTheFirst) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  plugin->params()->mono.set_plain(1.0f);
  plugin->params()->glide.set_plain(0.2f);
  render(*plugin, 64, {NoteEvent::note_on(0, 60, 1.0f)});
  // 0.2 s is 9600 samples at 48 kHz, so a straight-line glide over 12 semitones would move 12 /
  // 9600 = 0.00125 in one sample. The bounds 60 and 60.01 therefore show that the pitch starts
  // from the previous note. `last_note` holds the target 72 at once and does not follow the
  // gliding pitch.
  render(*plugin, 1, {NoteEvent::note_on(0, 72, 1.0f)});
  const Voice second = plugin->voices()[1];
  EXPECT_EQ(plugin->voices()[0].envelope.stage, EnvelopeStage::Choke);
  EXPECT_EQ(second.note, 72);
  EXPECT_GT(second.pitch, 60.0f);
  EXPECT_LT(second.pitch, 60.01f) << "one sample into a 0.2 s glide";
  EXPECT_EQ(plugin->last_note(), 72.0f);
}

TEST(Engine, NoteOffReleasesExceptInOneShotMode) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  render(*plugin, 64, {NoteEvent::note_on(0, 60, 1.0f), NoteEvent::note_off(32, 60)});
  EXPECT_EQ(plugin->voices()[0].envelope.stage, EnvelopeStage::Release);

  plugin->params()->play_mode.set_plain(1.0f);  // One-Shot
  // The first note is still releasing in voice 0 when this one starts, so the new note lands in
  // voice 1. A much shorter release would free voice 0 and change the index checked below.
  render(*plugin, 64, {NoteEvent::note_on(0, 62, 1.0f), NoteEvent::note_off(32, 62)});
  EXPECT_NE(plugin->voices()[1].envelope.stage, EnvelopeStage::Release);
  EXPECT_TRUE(plugin->voices()[1].active);
}

TEST(Engine, PitchBendAndModWheelMapping) {
  struct Case {
    float bend;
    float semitones;
  };
  // The bend runs from 0 to 1 with its centre at 0.5 and spans two semitones each way, so 0.75
  // gives (0.75 - 0.5) * 4 = 1. These values are exact in binary, which allows the equality check.
  // Each case gets a new engine because a bend stays in force until changed.
  for (const Case c : {Case{1.0f, 2.0f}, Case{0.0f, -2.0f}, Case{0.5f, 0.0f}, Case{0.75f, 1.0f}}) {
    auto plugin = playing(nullptr);
    render(*plugin, 8, {NoteEvent::pitch_bend(3, c.bend)});
    EXPECT_EQ(plugin->pitch_bend(), c.semitones);
  }
  auto plugin = playing(nullptr);
  render(*plugin, 8,
         {NoteEvent::control_change(0, 1, 0.4f), NoteEvent::control_change(1, 7, 1.0f)});
  // Controller 7 arrives after controller 1 at full value and must leave the wheel alone. The next
  // block sends 3.0, which is limited to 1.
  EXPECT_EQ(plugin->mod_wheel(), 0.4f);
  render(*plugin, 8, {NoteEvent::control_change(0, 1, 3.0f)});
  EXPECT_EQ(plugin->mod_wheel(), 1.0f);
  plugin->reset();
  EXPECT_EQ(plugin->mod_wheel(), 0.0f);
  EXPECT_EQ(plugin->pitch_bend(), 0.0f);
}

// |DFT| of `x` at `frequency` (Hz).
double magnitude_at(const std::vector<float>& x, double frequency, double rate) {
  // Turning a phasor by a fixed step per sample evaluates the transform at any frequency, not just
  // at multiples of `rate` divided by the length. Double precision keeps the rounding from
  // thousands of repeated multiplications small. The sum is not normalized, so results compare
  // only within the same `x`.
  const auto step = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
  std::complex<double> phasor = 1.0;
  std::complex<double> sum = 0.0;
  for (const float v : x) {
    sum += static_cast<double>(v) * phasor;
    phasor *= step;
  }
  return std::abs(sum);
}

// Where the spectrum of `x` peaks, from 40 Hz up: to 1/24 octave, then to 1/2400
// around that.
double peak_frequency(const std::vector<float>& x, double rate) {
  double best = 40.0;
  // Steps by a ratio, so the grid is even in octaves. `best` is shared with the enclosing
  // function, while the magnitude starts over at -1 so that each pass picks its own winner. The
  // bounds are passed by value, so the second search keeps its range while `best` changes.
  const auto search = [&](double from, double to, double step) {
    double best_magnitude = -1.0;
    for (double f = from; f <= to; f *= step) {
      const double m = magnitude_at(x, f, rate);
      if (m > best_magnitude) best_magnitude = m, best = f;
    }
  };
  const double coarse = std::exp2(1.0 / 24.0);
  search(40.0, 0.45 * rate, coarse);
  search(best / coarse, best * coarse, std::exp2(1.0 / 2400.0));
  return best;
}

// The modulation wheel lowers the cutoff by up to 85 %: a resonant band-pass,
// heard through its response to an impulse in the sample, peaks at the cutoff
// the wheel leaves (never below 80 Hz).
TEST(Engine, ModWheelLowersTheCutoffByUpTo85Percent) {
  struct Case {
    float cutoff;
    float wheel;
    double heard;  // Hz
  };
  // The 1 ms attack set below lasts 48 samples at 48 kHz, so by frame 100 the envelope has
  // finished rising and does not scale the impulse.
  constexpr std::size_t kImpulseAt = 100;  // after the attack
  std::vector<float> impulse(8192 + kImpulseAt, 0.0f);
  impulse[kImpulseAt] = 1.0f;
  const auto sample =
      std::make_shared<const SampleData>("i.wav", std::nullopt, 48000.0f, impulse, impulse);
  // The expected peak is cutoff * (1 - 0.85 * wheel): 8000 at half wheel gives 8000 * 0.575 =
  // 4600, and 20000 at full wheel gives 3000. For 400 at full wheel the product is 60, so the
  // floor of 80 applies.
  for (const Case c : {Case{20000.0f, 1.0f, 3000.0}, Case{8000.0f, 0.0f, 8000.0},
                       Case{8000.0f, 0.5f, 4600.0}, Case{400.0f, 1.0f, 80.0}}) {
    SCOPED_TRACE(testing::Message() << "cutoff " << c.cutoff << " Hz, wheel " << c.wheel);
    auto plugin = playing(sample);
    SamplerParams& p = *plugin->params();
    p.dac.set_plain(3.0f);  // Clean, at full rate: the impulse reaches the filter as it is
    p.bits.set_plain(24.0f);
    p.rate.set_plain(44100.0f);
    p.led.set_plain(0.0f);
    p.flt_mode.set_plain(1.0f);  // BP
    p.cutoff.set_plain(c.cutoff);
    p.res.set_plain(0.9f);
    p.atk.set_plain(0.001f);
    p.sus.set_plain(1.0f);
    // Without the jump the parameters would glide to their new values during the block, and the
    // moving cutoff would smear the peak being measured.
    for (params::FloatParam* smoothed : p.smoothed()) smoothed->request_smoother_jump();
    const Block out =
        render(*plugin, impulse.size(),
               {NoteEvent::control_change(0, 1, c.wheel), NoteEvent::note_on(0, 60, 1.0f)});
    // Note 60 with a 48 kHz sample on a 48 kHz host plays one source frame per output sample, so
    // the impulse comes out at the same index and everything before it can be dropped.
    const std::vector<float> response(out.left.begin() + kImpulseAt, out.left.end());
    EXPECT_NEAR(peak_frequency(response, 48000.0), c.heard, c.heard * 0.005);
  }
}

TEST(Engine, PublishedSampleCutsEveryVoiceAtTheNextBlock) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  render(*plugin, 64, {NoteEvent::note_on(0, 60, 1.0f), NoteEvent::note_on(0, 64, 1.0f)});
  const SharedSample old = plugin->current_sample();
  const SharedSample next = constant_sample(1000, 0.2f);
  // Publishing only offers the sample; the next render swaps it in and ends the voices that were
  // reading the old one. The last note survives the swap, so a later glide can still start from
  // 64.
  plugin->slot()->publish(next);
  render(*plugin, 16);
  EXPECT_EQ(plugin->current_sample(), next);
  EXPECT_EQ(active_voices(*plugin), 0u);
  EXPECT_EQ(plugin->slot()->retired_count(), 1u);  // `old`; the publish freed the built-in sample
  EXPECT_EQ(plugin->last_note(), 64.0f);
}

TEST(Engine, PreviewNotePlaysAtVelocityNineTenthsAndIsClearedEachBlock) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  plugin->feedback()->preview_note.store(60);
  render(*plugin, 8);
  // Zero stands for no preview request, and the engine writes it back after taking the note, so
  // one store starts one voice.
  EXPECT_EQ(plugin->feedback()->preview_note.load(), 0u);
  EXPECT_EQ(plugin->voices()[0].note, 60);
  EXPECT_EQ(plugin->voices()[0].velocity, 0.9f);
  plugin->feedback()->preview_note.store(200);  // out of range: ignored
  render(*plugin, 8);
  // A count of 1 shows both that 200 started nothing and that the earlier preview was not played
  // again.
  EXPECT_EQ(active_voices(*plugin), 1u);
}

TEST(Engine, ZeroFrameBlocksOnlyDecayTheMeters) {
  auto plugin = playing(constant_sample(48000, 0.5f));
  render(*plugin, 512, {NoteEvent::note_on(0, 60, 1.0f)});
  const float meter = plugin->feedback()->meter_left.load();
  ASSERT_GT(meter, 0.0f);
  render(*plugin, 0, {NoteEvent::note_on(0, 62, 1.0f)});
  // With no frames there is no new peak, so the meter only falls by its per-block factor of 0.85.
  // The note-on in that block starts no voice either, leaving just the one from before.
  EXPECT_EQ(plugin->feedback()->meter_left.load(), meter * 0.85f);
  EXPECT_EQ(active_voices(*plugin), 1u) << "a zero-frame block applies no events";
}

TEST(Engine, PlayheadFollowsTheLatestVoice) {
  auto plugin = playing(constant_sample(9600, 0.1f, 48000.0f));
  // Sample and host both run at 48 kHz, so note 60 moves one source frame per output sample: 480
  // of 9600 frames, or 0.05.
  render(*plugin, 480, {NoteEvent::note_on(0, 60, 1.0f)});
  EXPECT_FLOAT_EQ(plugin->feedback()->playhead.load(), 480.0f / 9600.0f);
  render(*plugin, 480, {NoteEvent::note_on(0, 72, 1.0f)});  // an octave up: two frames a sample
  EXPECT_FLOAT_EQ(plugin->feedback()->playhead.load(), 960.0f / 9600.0f);
  // In stretch mode the base position is shown: at speed 0.5 it moves half a frame a sample.
  plugin->params()->stretch.set_plain(1.0f);
  // The octave no longer doubles the advance: 480 samples at speed 0.5 cover 240 frames. The two
  // older voices are much further on by now, so this value can only come from the newest one.
  render(*plugin, 480, {NoteEvent::note_on(0, 72, 1.0f)});
  EXPECT_FLOAT_EQ(plugin->feedback()->playhead.load(), 240.0f / 9600.0f);
  plugin->slot()->publish(constant_sample(100, 0.1f));
  render(*plugin, 16);
  EXPECT_EQ(plugin->feedback()->playhead.load(), -1.0f);
}

TEST(Engine, EventsAtOrBeyondTheBlockEndAreDropped) {
  auto plugin = playing(constant_sample(48000, 0.1f));
  // Valid offsets run from 0 to one less than the block length, so 32 is the first one outside
  // this block. This is why `render_timeline` has to rebase its events.
  render(*plugin, 32, {NoteEvent::note_on(32, 60, 1.0f), NoteEvent::note_on(1000, 61, 1.0f)});
  EXPECT_EQ(active_voices(*plugin), 0u);
}

TEST(Engine, OutputIsClampedAtTwoAndTheMetersShowTheClampedValue) {
  auto plugin = playing(constant_sample(48000, 1.0f));
  SamplerParams& p = *plugin->params();
  p.dac.set_plain(3.0f);  // Clean
  p.bits.set_plain(24.0f);
  p.rate.set_plain(44100.0f);
  p.led.set_plain(0.0f);
  p.out_gain.set_plain(12.0f);
  p.out_gain.request_smoother_jump();
  std::vector<NoteEvent> chord;
  // Eight identical notes at the same offset stay in phase and add up, which together with the
  // raised output gain drives the sum past the limit. A peak of exactly 2 is then the mark of the
  // clamp.
  for (std::uint8_t n = 0; n < 8; ++n) chord.push_back(NoteEvent::note_on(0, 60, 1.0f));
  const Block out = render(*plugin, 4800, chord);
  float peak = 0.0f;
  for (float v : out.left) peak = std::max(peak, std::fabs(v));
  EXPECT_EQ(peak, 2.0f);
  EXPECT_EQ(plugin->feedback()->meter_left.load(), 2.0f);
}

// Block size and event placement change nothing when parameters hold still:
// the output of one long block equals that of many short ones.
TEST(Engine, OutputDoesNotDependOnTheBlockSize) {
  const Timeline timeline = {
      {0, NoteEvent::note_on(0, 60, 0.8f)},   {70, NoteEvent::note_on(0, 67, 0.5f)},
      {100, NoteEvent::pitch_bend(0, 0.9f)},  {500, NoteEvent::note_off(0, 60)},
      {777, NoteEvent::note_on(0, 72, 1.0f)}, {1500, NoteEvent::note_off(0, 67)},
  };
  std::vector<float> reference;
  // Sizes of 33, 7 and 1 put block edges at frames that are not multiples of 32, and change which
  // events share a block. The first size, 2000, renders everything in one call and becomes the
  // reference.
  for (const std::size_t block : {2000u, 256u, 33u, 32u, 7u, 1u}) {
    auto plugin = playing(nullptr);
    SamplerParams& p = *plugin->params();
    p.flt_mode.set_plain(1.0f);  // BP, so the shared filter runs
    p.cutoff.set_plain(3000.0f);
    p.res.set_plain(0.6f);
    for (params::FloatParam* s : p.smoothed()) s->request_smoother_jump();
    const std::vector<float> out = render_timeline(*plugin, timeline, 2000, block);
    if (reference.empty()) {
      reference = out;
    } else {
      // Compares the floats exactly, without tolerance, so even a rounding difference caused by
      // regrouping the samples fails.
      ASSERT_EQ(out, reference) << "block size " << block;
    }
  }
}

// With blocks that are multiples of 32 samples the shared filter is recomputed at
// the same frames, so gliding cutoffs and mod-wheel moves must not depend on how
// the engine groups samples into runs either.
TEST(Engine, AlignedBlockSizesGiveTheSameOutputWhileTheFilterMoves) {
  // Frames such as 45, 77 and 130 are not multiples of 32, so events split the stretches between
  // filter updates even though the blocks themselves are aligned.
  const Timeline timeline = {
      {0, NoteEvent::note_on(0, 60, 0.8f)},        {45, NoteEvent::note_on(0, 64, 0.6f)},
      {77, NoteEvent::control_change(0, 1, 0.7f)}, {130, NoteEvent::pitch_bend(0, 0.2f)},
      {300, NoteEvent::note_on(0, 67, 1.0f)},      {1000, NoteEvent::control_change(0, 1, 0.2f)},
      {2500, NoteEvent::note_off(0, 60)},
  };
  std::vector<float> reference;
  for (const std::size_t block : {32u, 64u, 256u, 2048u}) {
    auto plugin = playing(nullptr);
    SamplerParams& p = *plugin->params();
    p.flt_mode.set_plain(1.0f);
    p.cutoff.set_plain(3000.0f);
    p.res.set_plain(0.5f);
    p.vel_flt.set_plain(0.5f);
    for (params::FloatParam* s : p.smoothed()) s->request_smoother_jump();
    // This empty block lets the requested jumps settle at 3000 first. If the cutoff below were set
    // before it, the jump would land on 400 directly and nothing would glide during the render.
    render(*plugin, 0);
    p.cutoff.set_plain(400.0f);  // glides over the first 720 samples
    p.tune.set_plain(3.0f);
    const std::vector<float> out = render_timeline(*plugin, timeline, 4096, block);
    if (reference.empty()) {
      reference = out;
    } else {
      ASSERT_EQ(out, reference) << "block size " << block;
    }
  }
}

// A host's out-of-order queue, sorted by offset as the format wrappers do (keeping
// the order among equal offsets), plays as if it had been given in order.
TEST(Engine, QueuesSortedByOffsetApplyByOffsetThenQueueOrder) {
  auto sorted = playing(constant_sample(48000, 0.1f));
  auto shuffled = playing(constant_sample(48000, 0.1f));
  const Block a = render(*sorted, 64,
                         {NoteEvent::note_on(3, 60, 1.0f), NoteEvent::note_on(3, 64, 1.0f),
                          NoteEvent::note_on(40, 67, 1.0f)});
  std::vector<NoteEvent> queue = {NoteEvent::note_on(40, 67, 1.0f), NoteEvent::note_on(3, 60, 1.0f),
                                  NoteEvent::note_on(3, 64, 1.0f)};
  // The sort must be stable: notes 60 and 64 share offset 3, and swapping them would swap voices 0
  // and 1.
  std::stable_sort(queue.begin(), queue.end(),
                   [](const NoteEvent& x, const NoteEvent& y) { return x.offset < y.offset; });
  const Block b = render(*shuffled, 64, queue);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(shuffled->voices()[0].note, 60);
  EXPECT_EQ(shuffled->voices()[1].note, 64);
  EXPECT_EQ(shuffled->voices()[2].note, 67);
}

TEST(Engine, LowHostRatesAreTreatedAsEightKilohertz) {
  auto at_4000 = playing(constant_sample(4000, 0.3f), 4000.0f);
  auto at_8000 = playing(constant_sample(4000, 0.3f), 8000.0f);
  const Block a = render(*at_4000, 512, {NoteEvent::note_on(0, 60, 1.0f)});
  const Block b = render(*at_8000, 512, {NoteEvent::note_on(0, 60, 1.0f)});
  // A rate below 8000 is raised to 8000, so both engines compute the same samples and the outputs
  // match exactly.
  EXPECT_EQ(a.left, b.left);
}

TEST(Engine, HostileInputNeverYieldsNanOrInfinity) {
  for (const std::size_t frames : {0u, 1u, 2u, 3u}) {
    // A sample of 0 frames is still a non-null object, so `playing` publishes it. Lengths 1 to 3
    // cover material too short for ordinary playback, and the 1000 Hz host rate lies below the
    // 8000 Hz minimum.
    auto plugin = playing(constant_sample(frames, 0.5f), 1000.0f);
    SamplerParams& p = *plugin->params();
    p.tune.set_plain(NAN);
    p.cutoff.set_plain(NAN);
    // The events mix note numbers above 127 with velocities and controller values that are NaN,
    // negative or far above 1. Their offsets ascend and fit the block, so none is skipped for its
    // position.
    const Block out = render(*plugin, 256,
                             {NoteEvent::note_on(0, 200, 1.0f), NoteEvent::note_on(1, 60, NAN),
                              NoteEvent::note_on(2, 60, -5.0f), NoteEvent::note_on(2, 61, 50.0f),
                              NoteEvent::pitch_bend(3, NAN), NoteEvent::control_change(4, 1, NAN),
                              NoteEvent::note_off(5, 255)});
    for (std::size_t i = 0; i < out.left.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << frames;
    }
  }
  // NaN frames in the source are silenced at the output rather than passed on.
  std::vector<float> poisoned(4800, NAN);
  auto plugin =
      playing(std::make_shared<const SampleData>("n", std::nullopt, 48000.0f, poisoned, poisoned));
  plugin->params()->dac.set_plain(3.0f);
  plugin->params()->led.set_plain(0.0f);
  const Block out = render(*plugin, 512, {NoteEvent::note_on(0, 60, 1.0f)});
  for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
}

TEST(Engine, OnlyTheFirstTwoChannelsAreWritten) {
  auto plugin = playing(constant_sample(48000, 0.5f));
  // The fill value 9 lies beyond the output limit of 2, so the engine cannot produce it and a
  // surviving 9 means the sample was not written.
  std::vector<float> c0(64, 9.0f), c1(64, 9.0f), c2(64, 9.0f);
  float* three[3] = {c0.data(), c1.data(), c2.data()};
  plugin->process(three, 3, 64, std::vector<NoteEvent>{NoteEvent::note_on(0, 60, 1.0f)});
  EXPECT_NE(c0[10], 9.0f);
  EXPECT_NE(c1[10], 9.0f);
  EXPECT_EQ(c2[10], 9.0f);
  float* one[1] = {c0.data()};
  // One channel, and none with a null pointer, must be accepted while a voice is still playing.
  // There is nothing to compare; the calls just have to return.
  plugin->process(one, 1, 64, {});
  plugin->process(nullptr, 0, 64, {});
}

// Only an idle block says it wrote silence (the wrappers then skip their guard),
// and then every sample is a zero, whatever the host's buffer held before.
TEST(Engine, AnIdleBlockSaysSoAndHoldsOnlyZeros) {
  auto plugin = playing(constant_sample(4800, 0.5f));
  // Fills the buffers with `before`, so a claim of silence holds only if the engine overwrote
  // them. The contents are checked only when silence is reported.
  const auto block_is_silent = [&](std::vector<NoteEvent> events, float before) {
    std::vector<float> left(64, before), right(64, before);
    float* channels[2] = {left.data(), right.data()};
    const bool silent = plugin->process(channels, 2, 64, events);
    if (silent) {
      for (std::size_t i = 0; i < 64; ++i) {
        // Comparing bits rather than values also rejects negative zero, which would compare equal
        // to 0.0f.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(left[i]), 0u) << i;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(right[i]), 0u) << i;
      }
    }
    return silent;
  };
  EXPECT_TRUE(block_is_silent({}, std::numeric_limits<float>::quiet_NaN()));
  // The note starts on the last of the 64 frames, and even that one sample of activity means the
  // block may not be reported as silent.
  EXPECT_FALSE(block_is_silent({NoteEvent::note_on(63, 60, 1.0f)}, 0.0f));  // starts at the end
  EXPECT_FALSE(block_is_silent({NoteEvent::note_off(0, 60)}, 0.0f));        // still releasing
  // The limit of 200 blocks, 12800 frames, keeps a voice that never ends from hanging the test;
  // the assertion after the loop then fails instead.
  for (int block = 0; block < 200 && active_voices(*plugin) > 0; ++block) render(*plugin, 64);
  ASSERT_EQ(active_voices(*plugin), 0u);
  EXPECT_TRUE(block_is_silent({}, -std::numeric_limits<float>::infinity()));
}

}  // namespace
}  // namespace zelvo::instrument
