/*
 * Writes input files for loading tests and wraps the real decoder in a gate that tests control.
 * Each gated call records itself, wakes anyone in `wait_for_calls`, then blocks until the gate
 * opens or its stop is requested. One mutex guards the flag, counters and log, and one condition
 * variable signals both new calls and opening. A test can thus wait until decoders are held, then
 * open the gate or stop them, and read the log.
 */
#include "loading_fixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/stop_wait.h"

namespace zelvo::test {

using namespace zelvo::sample;

std::string write_hits_file(const std::filesystem::path& path, double seconds, int hits) {
  constexpr int kRate = 44100;
  // 18 windows of the slicer's 10 ms: every hit starts on a window boundary.
  constexpr std::size_t kSpacing = 18 * 441;
  // 882 frames last 20 ms, leaving 7056 silent frames before the next hit starts at 7938.
  constexpr std::size_t kHitFrames = 882;
  const auto frames = static_cast<std::size_t>(std::lround(seconds * kRate));
  std::vector<float> samples(frames, 0.0f);
  for (int h = 0; h < hits; ++h) {
    const std::size_t first = static_cast<std::size_t>(h) * kSpacing;
    // Hits past the end are cut or dropped: 0.2 s is 8820 frames, so the second hit (7938 to 8819)
    // just fits and a third writes nothing.
    for (std::size_t i = 0; i < kHitFrames && first + i < frames; ++i) {
      const double t = static_cast<double>(i);
      const double decay = 1.0 - t / kHitFrames;
      samples[first + i] =
          static_cast<float>(0.9 * decay * std::sin(2.0 * std::numbers::pi * 1000.0 * t / kRate));
    }
  }
  return write_audio_file(path, AudioFormat::Wav, kRate, 1, samples);
}

void write_text_file(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps line endings exactly as given.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace zelvo::test

namespace zelvo::test {

void Gate::open() {
  {
    // Setting the flag under the lock means a decoder between checking it and going to sleep can't
    // miss the notification.
    std::lock_guard lock(state_->mutex);
    state_->open = true;
  }
  state_->changed.notify_all();
}

SampleDecoder Gate::decoder() const {
  // Capturing the shared state, not the Gate, lets a decoder outlive the Gate that made it.
  return [state = state_](const std::filesystem::path& path,
                          std::stop_token stop) -> std::variant<SampleData, DecodeError> {
    const std::string name = path.filename().string();
    {
      std::unique_lock lock(state->mutex);
      ++state->calls;
      // Only the file name is the key, so equal names in different directories share an entry.
      ++state->log.calls[name];
      state->log.peak_running = std::max(state->log.peak_running, ++state->log.running);
      state->changed.notify_all();
      wait_unless_stopped(lock, state->changed, stop, [&] { return state->open; });
      // Woken late, it may find the gate open by now: the stop still comes first.
      if (stop.stop_requested()) {
        --state->log.running;
        ++state->log.gave_up[name];
        return DecodeError{std::string(kDecodeCancelledText)};
      }
    }
    // The lock is released here so decodes can overlap. A stop during this step is not counted in
    // `gave_up`.
    auto result = decode_sample_file(path, stop);
    std::lock_guard lock(state->mutex);
    --state->log.running;
    return result;
  };
}

DecodeLog Gate::log() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

void Gate::wait_for_calls(int calls) const {
  std::unique_lock lock(state_->mutex);
  // There is no timeout; `>=` still holds if more calls arrive before this thread wakes.
  state_->changed.wait(lock, [&] { return state_->calls >= calls; });
}

}  // namespace zelvo::test
