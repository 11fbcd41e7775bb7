#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dsp/voice.h"
#include "dsp/voice_bank.h"
#include "instrument/feedback_cells.h"
#include "instrument/sample_load_queue.h"
#include "instrument/sampler_params.h"
#include "instrument/tempo_sync.h"
#include "params/note_event.h"
#include "sample/sample_slot.h"

namespace zelvo::instrument {

inline constexpr std::size_t kVoiceCount = dsp::VoiceBank::kLanes;
inline constexpr float kMinEngineRate = 8000.0f;

// The instrument as a format-neutral object: the plug-in wrappers and the
// command-line tool drive it through these hooks. Construction, initialize,
// reset and process are never called at the same time.
class SamplerEngine {
 public:
  SamplerEngine();
  SamplerEngine(const SamplerEngine&) = delete;
  SamplerEngine& operator=(const SamplerEngine&) = delete;

  const std::shared_ptr<SamplerParams>& params() const { return params_; }
  const std::shared_ptr<sample::SampleSlot>& slot() const { return slot_; }
  const std::shared_ptr<FeedbackCells>& feedback() const { return feedback_; }
  const std::shared_ptr<std::atomic<float>>& host_sample_rate() const { return host_sample_rate_; }
  // The instance's loads and restores; it goes first when the engine does.
  SampleLoadQueue& loads() const { return *loads_; }

  // Activation, on every change of rate or block size. Always succeeds.
  bool initialize(float sample_rate, std::uint32_t max_block_frames);
  // What the last initialize was given; nothing before the first. A state loaded
  // into an initialized instance runs initialize again with these.
  struct Activation {
    float sample_rate;
    std::uint32_t max_block_frames;
  };
  const std::optional<Activation>& activation() const { return activation_; }
  // For tools and tests: told once per initialize whether a restore of the saved
  // "sample-path" was started (NotStarted, at once) and, if so, how it ended
  // (Published, Failed or Cancelled, later, on the loading thread). The instrument
  // never waits.
  void set_restore_listener(RestoreListener listener) { restore_listener_ = std::move(listener); }
  // All voices back to idle; pitch bend and mod wheel to 0.
  void reset();
  // The host's tempo for the blocks from now on (beats per minute), or nothing when
  // it gives none: `sync` then plays at 120. Audio thread, between blocks.
  void set_tempo(std::optional<double> bpm);
  double tempo() const { return tempo_; }

  // The audio callback. `outputs` holds `channel_count` channel pointers of
  // `frames` samples; the first two are written. `events` must be ordered by
  // offset, as params::Plugin promises (the format wrappers and the tool sort them);
  // among equal offsets they apply in queue order. Note events at or beyond
  // `frames` are dropped; parameter events there apply after the block. True when
  // the block was idle and its channels hold only zeros.
  bool process(float* const* outputs, std::size_t channel_count, std::size_t frames,
               std::span<const params::NoteEvent> events);

  // Read-only views for tests and tools.
  std::array<dsp::Voice, kVoiceCount> voices() const { return voices_.voices(); }
  std::size_t sounding_voices() const { return voices_.active_count(); }
  const sample::SharedSample& current_sample() const { return current_; }
  std::optional<float> last_note() const { return last_note_; }
  std::uint64_t note_counter() const { return note_counter_; }
  float pitch_bend() const { return pitch_bend_; }
  float mod_wheel() const { return mod_wheel_; }

 private:
  struct BlockOutput;     // the channels written and the block's peaks
  struct StretchBuffers;  // one stretch's smoothed values and voice sums

  // The steps of process, in order. Declared inline (they are defined and used
  // only in the .cpp) so that process still compiles into one function: in a
  // position-independent build the compiler inlines no function that could be
  // interposed.
  inline void pick_up_pending_sample();
  inline void play_preview_note();
  inline dsp::VoiceContext block_snapshot(float engine_rate) const;
  inline void update_smoothers(float engine_rate);
  inline bool idle(std::span<const params::NoteEvent> events) const;
  inline void render_idle_block(BlockOutput& out, std::size_t frames);
  inline void render_stretches(dsp::VoiceContext& context, std::size_t frames,
                               std::span<const params::NoteEvent> events, BlockOutput& out);
  void publish_feedback(float peak_left, float peak_right, bool stretch);

  // One stretch: the smoothed values, the voices in runs between shared filter
  // updates, the output stage.
  inline bool refresh_snapshot(dsp::VoiceContext& context);
  inline void render_stretch(dsp::VoiceContext& context, std::size_t first, std::size_t length,
                             bool filter_due, BlockOutput& out);
  inline bool fill_smoothed_values(StretchBuffers& buffers, std::size_t length);
  inline void render_voices_with_filter_updates(dsp::VoiceContext& context, StretchBuffers& buffers,
                                                std::size_t first, std::size_t length,
                                                bool filter_gliding, bool filter_due);
  inline void render_voices(const dsp::VoiceContext& context, StretchBuffers& buffers,
                            std::size_t from, std::size_t to);
  inline void write_output(StretchBuffers& buffers, std::size_t first, std::size_t length,
                           BlockOutput& out);

  void apply_event(const params::NoteEvent& event);
  void note_on(std::uint8_t note, float velocity);
  void note_off(std::uint8_t note);
  // Loads a saved "sample-path" in the background when it names another file.
  void start_restore_if_due();

  dsp::VoiceBank voices_;  // first: its 64-byte alignment pads nothing before it
  std::shared_ptr<SamplerParams> params_;
  std::optional<float> last_note_;
  std::uint64_t note_counter_ = 0;
  float pitch_bend_ = 0.0f;
  float mod_wheel_ = 0.0f;
  double tempo_ = kDefaultTempo;
  sample::SharedSample current_;
  dsp::SourceView source_;  // the voices' view of current_, rebuilt whenever it changes
  std::shared_ptr<sample::SampleSlot> slot_;
  std::shared_ptr<FeedbackCells> feedback_;
  std::shared_ptr<std::atomic<float>> host_sample_rate_;
  std::optional<Activation> activation_;
  RestoreListener restore_listener_;
  // Cached linear output gain, so the power is taken only when the dB value moves.
  float gain_db_ = 0.0f;
  float gain_linear_ = 1.0f;
  // Last, so that its thread is joined while everything it touches still exists.
  std::unique_ptr<SampleLoadQueue> loads_;
};

}  // namespace zelvo::instrument
