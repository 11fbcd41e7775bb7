/*
 * Turns command-line text into typed values. The parsers return an empty optional on failure,
 * while apply_set does the reverse: it returns an error, and nothing means the parameter was set.
 * It looks the parameter up first, because its kind decides how the text is read.
 */
#include "cli_args.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/ascii.h"
#include "params/param_text.h"
#include "sample/sample_loader.h"

namespace zelvo::cli {

using instrument::SamplerParams;
using sample::ChopMode;
using sample::path_from_utf8;

namespace {

std::optional<float> read_bool(std::string_view text) {
  for (const char* on : {"on", "true", "1"}) {
    if (base::equals_ignoring_case(text, on)) return 1.0f;
  }
  for (const char* off : {"off", "false", "0"}) {
    if (base::equals_ignoring_case(text, off)) return 0.0f;
  }
  return std::nullopt;
}

std::optional<float> read_enum(const params::EnumParam& param, std::string_view text) {
  // Text match comes first, so a variant whose name is itself a number wins over the index of that
  // number.
  if (auto index = param.text_to_plain(text)) return index;  // variant ID or display name
  const auto number = params::parse_number(text);
  // Only whole indices below the count pass: with three variants 2 is taken, while 2.5, 3 and -1
  // are refused.
  if (number && *number == static_cast<float>(static_cast<int>(*number)) && *number >= 0.0f &&
      *number < static_cast<float>(param.count())) {
    return *number;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UsageError> apply_set(SamplerParams& params, std::string_view assignment) {
  // The first '=' splits, so any later one belongs to the value. Only the value is trimmed; the ID
  // is looked up with its spaces.
  const auto equals = assignment.find('=');
  if (equals == std::string_view::npos) {
    return UsageError{"--set expects ID=VALUE, got '" + std::string(assignment) + "'"};
  }
  const std::string_view id = assignment.substr(0, equals);
  const std::string_view text = params::trim(assignment.substr(equals + 1));
  params::Param* param = params.find(id);
  if (param == nullptr) return UsageError{"unknown parameter '" + std::string(id) + "'"};

  std::optional<float> value;
  switch (param->kind()) {
    case params::ParamKind::Float:
      value = params::parse_number(text);
      break;
    case params::ParamKind::Bool:
      value = read_bool(text);
      break;
    case params::ParamKind::Enum:
      value = read_enum(static_cast<const params::EnumParam&>(*param), text);
      break;
  }
  // Every kind reports unreadable text here, before set_plain, so a refused value leaves the
  // parameter as it was.
  if (!value) {
    return UsageError{"cannot read '" + std::string(text) + "' as a value of " + std::string(id)};
  }
  param->set_plain(*value);
  return std::nullopt;
}

std::optional<double> parse_tempo(std::string_view text) {
  double bpm = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bpm);
  // The end check refuses trailing text such as "120bpm". from_chars also reads "inf" and "nan":
  // !(bpm > 0.0) catches NaN, isfinite catches infinity.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(bpm > 0.0) ||
      !std::isfinite(bpm)) {
    return std::nullopt;
  }
  return bpm;
}

std::optional<ChopMode> parse_chop_mode(std::string_view text) {
  if (text == "transient") return ChopMode::Transient;
  if (text == "beat16") return ChopMode::Beat16;
  if (text == "region8") return ChopMode::Region8;
  if (text == "manual") return ChopMode::Manual;
  return std::nullopt;
}

std::filesystem::path argument_path(const std::string& text) {
  return path_from_utf8(text).value_or(std::filesystem::path(text));
}

}  // namespace zelvo::cli
