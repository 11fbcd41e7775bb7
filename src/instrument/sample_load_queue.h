#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "base/locked_value.h"
#include "params/worker.h"
#include "sample/sample_loader.h"
#include "sample/sample_slot.h"

namespace zelvo::instrument {

// The persisted "sample-path": a path's bytes as path_bytes gives them, empty for none.
using SamplePathText = base::LockedValue<std::string>;

// Hears how a load ended, on the loading thread, after "sample-path" was recorded
// and before the sample is published. `request` is the number load() returned.
using LoadReporter = std::function<void(std::uint64_t request, const sample::LoadOutcome&)>;

// Cancelled: superseded by a newer load or restore, the instance went first, or no
// thread could be started.
enum class RestoreOutcome { NotStarted, Published, Failed, Cancelled };
using RestoreListener = std::function<void(RestoreOutcome)>;

// Hears, on the loading thread, how a restore that was not superseded ended: the
// decoder's error when it failed, null when it published. `request` orders it
// among the loads' numbers.
using RestoreReporter = std::function<void(std::uint64_t request, const std::filesystem::path&,
                                           const sample::DecodeError* failure)>;

// The instance's loads and restores: one background thread, and only the newest
// request matters. A new request stops the one before it: a queued one never
// decodes, a running one gives up at its decoder's next check, and one that has
// already decoded is dropped unless it got past recording "sample-path". Its owner
// joins the thread on destruction, so nothing of a load runs after it.
class SampleLoadQueue {
 public:
  SampleLoadQueue(std::shared_ptr<sample::SampleSlot> slot,
                  std::shared_ptr<SamplePathText> sample_path);

  // For tests and tools: the decoder of the requests made after this call.
  void set_decoder(sample::SampleDecoder decode);

  // The user's load: decodes `path` in the background, then records it, byte for
  // byte, in "sample-path", tells `report` and publishes. A superseded load
  // tells nothing. Returns the request's number, which grows with every request.
  std::uint64_t load(const std::filesystem::path& path, LoadReporter report = {});

  // A project's saved sample: decodes and publishes without touching "sample-path".
  // The reporter set below hears how it ended; `finished` (optional) too, exactly once.
  void restore(const std::filesystem::path& path, RestoreListener finished = {});

  // The editor's ear for the restores queued from now on; empty for none.
  void set_restore_reporter(RestoreReporter reporter);

  // Blocks until no load or restore is queued or running. Tools and tests only.
  void wait_until_idle() { worker_.wait_until_idle(); }

 private:
  struct Request {
    std::uint64_t number;
    std::stop_source stop;
    sample::SampleDecoder decode;
    RestoreReporter report_restore;
  };
  // Stops the newest request and makes the next one.
  Request supersede();

  std::shared_ptr<sample::SampleSlot> slot_;
  std::shared_ptr<SamplePathText> sample_path_;
  std::mutex mutex_;  // guards the four below
  std::uint64_t requests_ = 0;
  std::stop_source newest_{std::nostopstate};
  sample::SampleDecoder decode_;
  RestoreReporter report_restore_;
  params::Worker worker_;  // last: joined before the rest goes
};

}  // namespace zelvo::instrument
