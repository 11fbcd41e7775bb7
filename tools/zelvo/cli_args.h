#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/sampler_params.h"
#include "sample/slicing.h"

namespace zelvo::cli {

// A command-line mistake; main prints it on one line and exits with status 2.
struct UsageError {
  std::string message;
};

// Applies one `--set ID=VALUE`: the plain value as given, clamped into the range,
// the way a saved state restores it. Floats in plain units; bools on/off/true/
// false/1/0; enums by variant ID, display name or index.
std::optional<UsageError> apply_set(instrument::SamplerParams& params, std::string_view assignment);

// A path given on the command line. Arguments are UTF-8 text (on Windows main
// converts them from the UTF-16 command line), which a path built from a plain
// string would take in the ANSI code page there.
std::filesystem::path argument_path(const std::string& text);

// `--tempo BPM`: a finite number of beats per minute above 0.
std::optional<double> parse_tempo(std::string_view text);

// `transient`, `beat16`, `region8` or `manual`.
std::optional<sample::ChopMode> parse_chop_mode(std::string_view text);

}  // namespace zelvo::cli
