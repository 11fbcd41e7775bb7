#pragma once

// Shared by the loading tests: audio files with a known outcome and decoders that
// hold, count and give up as a test needs.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sample/sample_loader.h"

namespace zelvo::test {

// A mono 16-bit WAV at 44100 Hz of `seconds`, with `hits` short loud bursts spaced
// 0.18 s apart from the start: the transient slicer finds exactly one slice per hit.
[[nodiscard]] std::string write_hits_file(const std::filesystem::path& path, double seconds,
                                          int hits);

// A file that carries an audio extension but holds text.
void write_text_file(const std::filesystem::path& path, const std::string& text);

// A one-shot signal from a worker thread to the test.
class Signal {
 public:
  std::function<void()> notifier() {
    return [promise = promise_] { promise->set_value(); };
  }
  void wait() { future_.wait(); }

 private:
  std::shared_ptr<std::promise<void>> promise_ = std::make_shared<std::promise<void>>();
  std::future<void> future_ = promise_->get_future();
};

// What the decoders of one Gate saw, by file name.
struct DecodeLog {
  std::map<std::string, int> calls;
  std::map<std::string, int> gave_up;  // returned because stop was requested
  int running = 0;
  int peak_running = 0;
};

// A gate that holds decoders until it is opened. A held decoder whose stop is
// requested gives up at once, as a real one does at its next chunk.
class Gate {
 public:
  void open();
  // decode_sample_file, run once the gate is open.
  sample::SampleDecoder decoder() const;
  DecodeLog log() const;
  // Blocks until `calls` decoders in all have been called.
  void wait_for_calls(int calls) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int calls = 0;
    DecodeLog log;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zelvo::test
