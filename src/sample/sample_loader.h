#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <variant>

#include "sample/decode.h"
#include "sample/sample_slot.h"

namespace zelvo::sample {

// Turns a file into a sample for a load; decode_sample_file unless a test or tool
// puts another here. It polls `stop` and gives up early once it is requested.
using SampleDecoder = std::function<std::variant<SampleData, DecodeError>(
    const std::filesystem::path&, std::stop_token)>;

// How a load ended: the decoded sample, or why there is none.
using LoadOutcome = std::variant<SharedSample, DecodeError>;

// Hears the outcome on the loading thread before the sample is published. Returns
// whether the load still counts: false drops it unpublished (a newer load has
// superseded it).
using LoadOutcomeHandler = std::function<bool(const LoadOutcome&)>;

enum class LoadResult { Published, Failed, Cancelled };

// One load, blocking: decodes `path` with `decode` (decode_sample_file when empty)
// and, unless `stop` was requested meanwhile, hands the outcome to `on_outcome`
// (optional) and publishes a decoded sample to `slot`. Never takes a lock while
// decoding.
LoadResult run_sample_load(const std::filesystem::path& path, SampleSlot& slot,
                           const SampleDecoder& decode, std::stop_token stop,
                           const LoadOutcomeHandler& on_outcome = {});

// A path from its UTF-8 text (the form "sample-path" keeps), on every platform;
// nothing when the text cannot be converted.
std::optional<std::filesystem::path> path_from_utf8(std::string_view text);

}  // namespace zelvo::sample
