#pragma once

// Shared by the loading tests: audio files with a known outcome and ways to wait
// for the worker threads without timing.

#include <filesystem>
#include <future>
#include <memory>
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

// A gate that holds decoders until it is opened.
class Gate {
 public:
  void open() { promise_->set_value(); }
  // decode_sample_file, run once the gate is open.
  SampleDecoder decoder() const {
    return [opened = opened_](const std::filesystem::path& path) {
      opened.wait();
      return decode_sample_file(path);
    };
  }

 private:
  std::shared_ptr<std::promise<void>> promise_ = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened_ = promise_->get_future().share();
};

}  // namespace zelvo::test
