/*
 * Carries one load from a path to the slot, and turns UTF-8 text back into a path.
 */
#include "sample/sample_loader.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace zelvo::sample {

LoadResult run_sample_load(const std::filesystem::path& path, SampleSlot& slot,
                           const SampleDecoder& decode, std::stop_token stop,
                           const LoadOutcomeHandler& on_outcome) {
  if (stop.stop_requested()) return LoadResult::Cancelled;
  auto decoded = decode ? decode(path, stop) : decode_sample_file(path, stop);
  // A stop during decoding outranks the result, even an error, so the handler hears nothing of a
  // cancelled load.
  if (stop.stop_requested()) return LoadResult::Cancelled;
  LoadOutcome outcome;
  if (auto* error = std::get_if<DecodeError>(&decoded)) {
    outcome = std::move(*error);
  } else {
    outcome = std::make_shared<const SampleData>(std::move(std::get<SampleData>(decoded)));
  }
  // The handler also hears errors, and must run before the sample is moved out of the outcome
  // below.
  if (on_outcome && !on_outcome(outcome)) return LoadResult::Cancelled;
  auto* sample = std::get_if<SharedSample>(&outcome);
  if (sample == nullptr) return LoadResult::Failed;
  slot.publish(std::move(*sample));
  return LoadResult::Published;
}

std::optional<std::filesystem::path> path_from_utf8(std::string_view text) {
  try {
    // The char8_t string makes the constructor read the bytes as UTF-8 instead of the platform's
    // narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zelvo::sample
