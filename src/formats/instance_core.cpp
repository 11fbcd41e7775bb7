/*
 * Holds one plug-in instance for the format wrappers: its audio blocks, state and preset loads,
 * and the editor's gestures. A wrapper calls begin_block, fills the events it returns and then
 * calls process. engine_lock_ keeps the engine from being processed while activate or a load of
 * state or a preset file changes it: those wait for the lock, while process and reset only try it,
 * so that the audio thread never blocks. Editor edits go into a queue, and the listener is told of
 * each.
 */
#include "formats/instance_core.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "formats/output_guard.h"

namespace zelvo::formats {

using params::Param;
using params::ParamGesture;
using params::Plugin;
using params::SavedState;

namespace {

// The values a load may change, as the formats report them.
struct SavedValue {
  // Compared exactly, so any difference in either form counts as a change.
  float plain;
  float normalized;
  bool operator==(const SavedValue&) const = default;
};

// Lists values in index order, so two calls can be compared item by item. Modulation is left out,
// or a moving modulator would look like a loaded change.
std::vector<SavedValue> values_of(const ParamIndex& params) {
  std::vector<SavedValue> values;
  values.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Param& param = params.at(i);
    values.push_back({param.unmodulated_plain(), param.unmodulated_normalized()});
  }
  return values;
}

}  // namespace

// The editor and the parameter index come from plugin_, which the class must therefore declare
// before them. piece_ holds two channels of kPieceFrames each, for the double version of process.
InstanceCore::InstanceCore(std::unique_ptr<Plugin> plugin, GestureListener& listener,
                           std::size_t gesture_capacity)
    : plugin_(std::move(plugin)),
      editor_(plugin_->create_editor()),
      params_(plugin_->params()),
      piece_(2 * kPieceFrames),
      queue_(gesture_capacity),
      listener_(listener) {}

bool InstanceCore::activate(double sample_rate, std::uint32_t max_block_frames) {
  // std::isfinite rejects NaN, which would pass the second test.
  if (!std::isfinite(sample_rate) || sample_rate <= 0.0) return false;
  try {
    std::lock_guard lock(engine_lock_);
    return plugin_->initialize(static_cast<float>(sample_rate), max_block_frames);
  } catch (const std::exception&) {
    return false;
  }
}

void InstanceCore::reset() {
  std::unique_lock lock(engine_lock_, std::try_to_lock);
  // When busy, a state load is re-initializing, which resets as well.
  if (lock.owns_lock()) plugin_->reset();
}

BlockEvents& InstanceCore::begin_block() {
  events_.clear();
  return events_;
}

void InstanceCore::process(float* const* channels, std::size_t channel_count, std::size_t frames) {
  std::unique_lock lock(engine_lock_, std::try_to_lock);
  std::size_t written = 0;
  bool silent = false;
  // Done before the lock is checked, because both branches need the events.
  const std::span<const params::NoteEvent> events = events_.finish(frames);
  if (lock.owns_lock()) {
    written = writable_channels(channels, channel_count);
    plugin_->set_tempo(events_.tempo());
    silent = plugin_->process(channels, written, frames, events);
  } else {
    // The block is skipped, its parameter changes are not.
    for (const params::NoteEvent& event : events) params::apply_param_event(event);
  }
  if (silent) {
    silence_channels(channels, written, channel_count, frames);
  } else {
    finish_output(channels, channel_count, written, frames);
  }
}

// The engine works in float, so the block is rendered in pieces into piece_ and copied out as
// double. With pieces of 512 frames, a block of 1200 would run as 512, 512 and 176.
void InstanceCore::process(double* const* channels, std::size_t channel_count, std::size_t frames) {
  std::unique_lock lock(engine_lock_, std::try_to_lock);
  const std::span<const params::NoteEvent> events = events_.finish(frames);
  std::size_t written = 0;
  if (!lock.owns_lock()) {
    for (const params::NoteEvent& event : events) params::apply_param_event(event);
  } else {
    written = writable_channels(channels, channel_count);
    plugin_->set_tempo(events_.tempo());
    // Two halves of one buffer, so written must not exceed 2.
    float* piece[2] = {piece_.data(), piece_.data() + kPieceFrames};
    std::size_t first = 0;
    // The body runs once even for a block of no frames, with length 0 and last true, so its events
    // still reach the plug-in.
    do {
      const std::size_t length = std::min(frames - first, kPieceFrames);
      const bool last = first + length == frames;
      const bool silent =
          plugin_->process(piece, written, length, events_.next_piece(first, length, last));
      for (std::size_t c = 0; c < written; ++c) {
        if (!silent) clean_output(piece[c], length);
        std::copy(piece[c], piece[c] + length, channels[c] + first);
      }
      first += length;
    } while (first < frames);
  }
  silence_channels(channels, written, channel_count, frames);
}

// Text that does not parse returns before anything is changed. Otherwise the result says whether
// any parameter value differs from before, so loading an identical state succeeds without a
// change.
StateLoad InstanceCore::load_text(std::string_view text) {
  // Read to its end before the engine is locked: the lock covers only the values.
  auto parsed = plugin_->parse_state(text);
  auto* state = std::get_if<SavedState>(&parsed);
  if (state == nullptr) return {};
  const std::vector<SavedValue> before = values_of(params_);
  {
    // Waits for a block in progress: the load re-initializes an active engine.
    std::lock_guard lock(engine_lock_);
    plugin_->load_state(*state);
  }
  return {true, values_of(params_) != before, {}};
}

StateLoad InstanceCore::load_factory_preset(std::size_t index) {
  const std::vector<SavedValue> before = values_of(params_);
  if (!plugin_->load_factory_preset(index)) return {false, false, "No such factory preset"};
  return {true, values_of(params_) != before, {}};
}

// The file is read before the lock is taken, so slow disk access does not make process skip
// blocks. A refusal or an exception comes back as the message of a failed load.
StateLoad InstanceCore::load_preset_file(const std::filesystem::path& path) {
  try {
    auto read = plugin_->read_preset_file(path);
    if (auto* refusal = std::get_if<std::string>(&read)) return {false, false, *refusal};
    const std::vector<SavedValue> before = values_of(params_);
    {
      std::lock_guard lock(engine_lock_);
      plugin_->load_preset(std::get<params::PresetState>(read));
    }
    return {true, values_of(params_) != before, {}};
  } catch (const std::exception& e) {
    return {false, false, e.what()};
  }
}

// Stores the values as they are now, so later edits do not alter a queued gesture. The push comes
// before the notice, so that the listener finds the gesture in the queue.
void InstanceCore::queue(ParamGesture::Kind kind, const Param& param) {
  queue_.push({kind, &param, param.unmodulated_normalized(), param.unmodulated_plain()});
  listener_.on_gesture_queued();
}

void InstanceCore::QueuedGestures::begin_edit(Param& param) {
  core_.queue(ParamGesture::Kind::Begin, param);
}

void InstanceCore::QueuedGestures::set_normalized(Param& param, float normalized) {
  // Set first, because queue reads the value back from the parameter; the other way round it would
  // record the old one.
  param.set_normalized(normalized);
  core_.queue(ParamGesture::Kind::Value, param);
}

void InstanceCore::QueuedGestures::end_edit(Param& param) {
  core_.queue(ParamGesture::Kind::End, param);
}

}  // namespace zelvo::formats
