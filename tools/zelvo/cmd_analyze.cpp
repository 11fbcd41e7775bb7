/*
 * Prints one sample's analysis as a single JSON object on standard output. The arguments are
 * parsed in full and the assignments applied before a file is decoded, so a usage mistake ends the
 * run early. The sample, from the file or else the built-in one, is then replaced by its
 * normalized and its sliced form as asked, and the final one is printed.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/utf.h"
#include "cli_args.h"
#include "commands.h"
#include "instrument/sample_actions.h"
#include "number_text.h"
#include "platform/path_text.h"
#include "sample/builtin_sample.h"
#include "sample/decode.h"
#include "sample/normalize.h"

namespace zelvo::cli {

using base::is_valid_utf8;
using instrument::SamplerParams;
using instrument::auto_slice_markers;
using sample::ChopMode;
using sample::DecodeError;
using sample::SampleData;
using sample::decode_sample_file;
using sample::make_builtin_sample;
using sample::normalize_and_trim;

namespace {

std::string json_string(const std::string& text) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw. Valid non-ASCII text is kept unescaped.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <typename Numbers>
std::string json_numbers(const Numbers& values) {
  std::string out = "[";
  for (const float v : values) {
    // The opening bracket is one character, so a longer string means a number is already there and
    // needs a comma after it.
    if (out.size() > 1) out += ',';
    out += shortest_text(v);
  }
  return out + "]";
}

std::string analysis_json(const SampleData& sample) {
  std::string out = "{\"name\":" + json_string(sample.name());
  // A path that is no text has no JSON string.
  const bool text_path = sample.path() && is_valid_utf8(*sample.path());
  out += ",\"path\":" + (text_path ? json_string(*sample.path()) : std::string("null"));
  out += ",\"frames\":" + std::to_string(sample.frame_count());
  out += ",\"sample_rate\":" + shortest_text(sample.sample_rate());
  // The division is done in floating point: 22050 frames at 44100 give 0.5.
  out += ",\"seconds\":" +
         shortest_text(static_cast<double>(sample.frame_count()) / sample.sample_rate());
  out += ",\"pitch\":";
  if (const auto& pitch = sample.pitch()) {
    out += "{\"note_name\":" + json_string(pitch->note_name) +
           ",\"frequency\":" + shortest_text(pitch->frequency) +
           ",\"cents\":" + shortest_text(pitch->cents) +
           ",\"tune_to_c\":" + shortest_text(pitch->tune_to_c) + "}";
  } else {
    out += "null";
  }
  out += ",\"slices\":" + json_numbers(sample.slices());
  out += ",\"overview\":" + json_numbers(sample.overview());
  return out + "}";
}

}  // namespace

int run_analyze(const std::vector<std::string>& args) {
  std::optional<std::string> file;
  std::vector<std::string> assignments;
  bool normalize = false;
  std::optional<ChopMode> chop;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--set") {
      if (!has_value) return usage_error("--set needs ID=VALUE");
      // Taking the value advances i, so it is never read as an option, even when it starts with
      // "--".
      assignments.push_back(args[++i]);
    } else if (arg == "--normalize") {
      normalize = true;
    } else if (arg == "--chop") {
      if (!has_value) return usage_error("--chop needs a mode");
      chop = parse_chop_mode(args[++i]);
      if (!chop) return usage_error("unknown chop mode '" + args[i] + "'");
    } else if (arg.starts_with("--") || file) {
      return usage_error("unexpected argument '" + arg + "'");
    } else {
      file = arg;
    }
  }

  // These parameters live only for this run. Of them only start and end are read, and only with
  // --chop, so other assignments are checked but do not change the output.
  SamplerParams params;
  for (const std::string& assignment : assignments) {
    if (auto error = apply_set(params, assignment)) return usage_error(error->message);
  }

  std::optional<SampleData> sample;
  if (file) {
    auto decoded = decode_sample_file(argument_path(*file));
    if (auto* error = std::get_if<DecodeError>(&decoded)) {
      std::cerr << "ERROR: " << error->message << '\n';
      return 1;
    }
    sample.emplace(std::move(std::get<SampleData>(decoded)));
    warn_about_load(*file, *sample);
  } else {
    sample.emplace(make_builtin_sample());
  }
  // Normalizing must come before chopping: it trims, and the markers have to be found in the
  // sample that is printed. In both steps the new sample is complete before emplace destroys the
  // old one it was made from.
  if (normalize) sample.emplace(normalize_and_trim(*sample));
  if (chop) {
    sample.emplace(sample->with_slices(
        auto_slice_markers(*sample, *chop, params.start.value(), params.end.value())));
  }
  std::cout << analysis_json(*sample) << '\n';
  return 0;
}

}  // namespace zelvo::cli
