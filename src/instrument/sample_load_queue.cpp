/*
 * Runs loads and restores as jobs on one worker, where each new request stops its predecessor.
 * Both entry points go through supersede(), which hands out a number, a stop source and copies of
 * the decoder and restore reporter under the mutex; the job then uses those copies and its own
 * shared pointers, not the queue's members. Replacing the decoder or reporter therefore affects
 * later requests only.
 */
#include "instrument/sample_load_queue.h"

#include <optional>
#include <utility>

namespace zelvo::instrument {

using sample::DecodeError;
using sample::LoadOutcome;
using sample::LoadResult;
using sample::SampleDecoder;
using sample::SampleSlot;
using sample::SharedSample;
using sample::run_sample_load;

SampleLoadQueue::SampleLoadQueue(std::shared_ptr<SampleSlot> slot,
                                 std::shared_ptr<SamplePathText> sample_path)
    : slot_(std::move(slot)), sample_path_(std::move(sample_path)) {}

void SampleLoadQueue::set_decoder(SampleDecoder decode) {
  std::lock_guard lock(mutex_);
  decode_ = std::move(decode);
}

void SampleLoadQueue::set_restore_reporter(RestoreReporter reporter) {
  std::lock_guard lock(mutex_);
  report_restore_ = std::move(reporter);
}

SampleLoadQueue::Request SampleLoadQueue::supersede() {
  std::lock_guard lock(mutex_);
  newest_.request_stop();
  // A stopped source stays stopped, so the new request needs a fresh one; the returned copy shares
  // its state, which lets the next call here stop that job.
  newest_ = std::stop_source();
  return {++requests_, newest_, decode_, report_restore_};
}

std::uint64_t SampleLoadQueue::load(const std::filesystem::path& path, LoadReporter report) {
  Request request = supersede();
  const std::uint64_t number = request.number;
  worker_.post(
      [path, report = std::move(report), decode = std::move(request.decode), number, slot = slot_,
       sample_path = sample_path_](std::stop_token stop) {
        run_sample_load(path, *slot, decode, stop, [&](const LoadOutcome& outcome) {
          // A decode error skips this block: the saved path stays as it was, and the reporter
          // still hears of the failure.
          if (const auto* sample = std::get_if<SharedSample>(&outcome)) {
            const std::optional<std::string>& text = (*sample)->path();
            // Checked under the "sample-path" lock: a restore decided under the same
            // lock either sees this path or has stopped this load.
            const bool current = sample_path->with_lock([&](std::string& saved) {
              if (stop.stop_requested()) return false;
              if (text) saved = *text;
              return true;
            });
            if (!current) return false;
          }
          if (report) report(number, outcome);
          return true;
        });
      },
      std::move(request.stop));
  return number;
}

void SampleLoadQueue::restore(const std::filesystem::path& path, RestoreListener finished) {
  Request request = supersede();
  worker_.post(
      [path, finished = std::move(finished), decode = std::move(request.decode),
       report = std::move(request.report_restore), number = request.number,
       slot = slot_](std::stop_token stop) {
        // Stands if something below throws before the switch assigns an outcome, so `finished`
        // hears Failed rather than nothing.
        RestoreOutcome outcome = RestoreOutcome::Failed;
        try {
          // Told before the sample is published, as a load's report is.
          const auto tell = [&](const LoadOutcome& ended) {
            if (report) report(number, path, std::get_if<DecodeError>(&ended));
            // A restore has no path text to record, so unlike a load it makes no stop check of its
            // own here.
            return true;
          };
          switch (run_sample_load(path, *slot, decode, stop, tell)) {
            case LoadResult::Published:
              outcome = RestoreOutcome::Published;
              break;
            case LoadResult::Failed:
              outcome = RestoreOutcome::Failed;
              break;
            case LoadResult::Cancelled:
              outcome = RestoreOutcome::Cancelled;
              break;
          }
        } catch (...) {
        }
        if (finished) finished(outcome);
      },
      std::move(request.stop));
}

}  // namespace zelvo::instrument
