/*
 * Writes parameters and fields as one JSON text and restores them from such a text. Saving sorts
 * pointers to both lists and appends the members to a string by hand. Loading runs in two stages:
 * SavedState::parse checks the text and builds the document without touching a parameter, then
 * apply_state walks its members and hands each to the parameter or field of that name. A text
 * refused in the first stage therefore changes nothing, while a bad member in the second is
 * reported and the rest still load.
 */
#include "framework/param_state.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "framework/enum_param.h"
#include "framework/float_param.h"
#include "framework/json_text.h"

namespace fw {
namespace {

// Numbers are read as doubles, so that values beyond the float range still parse
// (and are clamped); json_number writes texts that survive the narrowing.
using Json = nlohmann::json;

// A JSON number as a float; beyond the float range it saturates (the parameter's
// clamp does the rest).
float narrow_to_float(double value) {
  // Converting a double outside the float range is undefined behaviour, so the clamp has to come
  // before the cast: 1e300 becomes about 3.4e38.
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

std::string value_json(const Param& param) {
  const float plain = param.unmodulated_plain();
  switch (param.kind()) {
    case ParamKind::Float:
      return "{\"f32\":" + json_number(plain) + "}";
    case ParamKind::Bool:
      return plain >= 0.5f ? "{\"bool\":true}" : "{\"bool\":false}";
    case ParamKind::Enum: {
      const auto& e = static_cast<const EnumParam&>(param);
      // The plain value goes through clamp_plain before it serves as an index into the variants.
      // The variant's ID is written rather than its number, so a saved state does not depend on
      // the order of the variants.
      const auto index = static_cast<std::size_t>(e.clamp_plain(plain));
      return "{\"string\":" + json_quote(e.variants()[index].id) + "}";
    }
  }
  return "null";
}

// An "i32" index, when it is an integer that names a variant.
std::optional<int> variant_index(const EnumParam& param, const Json& value) {
  // The library keeps non-negative integers as unsigned, and is_number_integer is true for those
  // too, so the unsigned case is tested first. Read as signed, a value above the int64 range would
  // come out wrong. With four variants 3 is taken and 4 is not; 3.0 is a floating-point number and
  // matches neither branch.
  if (value.is_number_unsigned()) {
    const auto index = value.get<std::uint64_t>();
    if (index < static_cast<std::uint64_t>(param.count())) return static_cast<int>(index);
  } else if (value.is_number_integer()) {
    const auto index = value.get<std::int64_t>();
    if (index >= 0 && index < param.count()) return static_cast<int>(index);
  }
  return std::nullopt;
}

// Applies one "params" member; the reason when it was skipped.
std::optional<std::string> load_param(Param& param, const Json& value, bool jump_smoothers) {
  // Exactly one member is required, which also makes begin() below valid; an empty object has none
  // to point at.
  if (!value.is_object() || value.size() != 1) return "expected an object with one member";
  const std::string& tag = value.begin().key();
  const Json& inner = value.begin().value();
  switch (param.kind()) {
    case ParamKind::Float: {
      if (tag != "f32" || !inner.is_number()) return "expected {\"f32\": number}";
      // The value is set before the jump is requested, as it is the value the smoother has to jump
      // to.
      param.set_plain(narrow_to_float(inner.get<double>()));
      if (jump_smoothers) static_cast<FloatParam&>(param).request_smoother_jump();
      return std::nullopt;
    }
    case ParamKind::Bool:
      if (tag != "bool" || !inner.is_boolean()) return "expected {\"bool\": true or false}";
      param.set_plain(inner.get<bool>() ? 1.0f : 0.0f);
      return std::nullopt;
    case ParamKind::Enum: {
      const auto& e = static_cast<const EnumParam&>(param);
      std::optional<int> index;
      if (tag == "string" && inner.is_string()) {
        index = e.index_of_id(inner.get_ref<const std::string&>());
        if (!index) return "unknown variant";
      } else if (tag == "i32") {
        index = variant_index(e, inner);
        if (!index) return "index out of range";
      } else {
        return "expected {\"string\": variant} or {\"i32\": index}";
      }
      // Reached only with an index found above; both failed lookups return first and leave the
      // parameter as it was.
      param.set_plain(static_cast<float>(*index));
      return std::nullopt;
    }
  }
  return "unknown parameter kind";
}

// Compares IDs one by one and returns the first match, or null, which apply_state reports as an
// unknown parameter.
Param* find_param(std::span<Param* const> params, std::string_view id) {
  for (Param* param : params) {
    if (param->id() == id) return param;
  }
  return nullptr;
}

PersistedField* find_field(std::span<PersistedField* const> fields, std::string_view key) {
  for (PersistedField* field : fields) {
    if (field->key() == key) return field;
  }
  return nullptr;
}

// Whether brackets and braces outside strings nest deeper than `limit`.
bool nesting_depth_exceeds(std::string_view text, std::size_t limit) {
  // A single pass with no allocation. With a limit of 2, "[[1],[2]]" reaches depth 2 twice and
  // passes, while "[[[" is refused at the third bracket.
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // A character after a backslash is passed over, so an escaped quote does not end the string
      // and a brace behind it is still text.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      // Stops at the first bracket too deep, so the rest of the text is not scanned.
      if (++depth > limit) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Whether the text, after a byte-order mark and white space, starts as an object or
// an array does. Other texts (a WAV file's "RIFF", a binary blob) are no JSON object,
// whatever brackets their bytes hold further on, and are refused as that.
bool opens_a_container(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  // The npos test must come first: an empty or all-blank text has no character to look at.
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

}  // namespace

// Defined here so that the header needs only the name and its users do not include the JSON
// library.
struct SavedState::Document {
  Json root;
};

std::variant<SavedState, StateRefusal> SavedState::parse(std::string_view text) {
  if (!opens_a_container(text)) return StateRefusal{"not a JSON object"};
  if (nesting_depth_exceeds(text, kMaxStateNesting)) return StateRefusal{"nested too deeply"};
  auto document = std::make_shared<Document>();
  // out_of_range derives from exception, so its handler must stand first or the general one would
  // take over its reason.
  try {
    document->root = Json::parse(text.data(), text.data() + text.size());
  } catch (const Json::out_of_range&) {
    return StateRefusal{"a number out of range"};  // e.g. 1e400
  } catch (const Json::exception&) {
    return StateRefusal{"not a JSON object"};
  }
  // An array such as [1] passes the bracket test and parses, and is refused only here.
  if (!document->root.is_object()) return StateRefusal{"not a JSON object"};
  SavedState state;
  // A version that is absent or not a string leaves version_ empty and is no reason to refuse.
  if (const auto version = document->root.find("version");
      version != document->root.end() && version->is_string()) {
    state.version_ = version->get<std::string>();
  }
  state.document_ = std::move(document);
  return state;
}

std::string save_state_json(std::string_view version, std::span<Param* const> params,
                            std::span<const PersistedField* const> fields) {
  // Only copies of the pointers are sorted, so the caller's order stays. Equal values then give
  // the same text whatever order the lists come in.
  std::vector<const Param*> sorted_params(params.begin(), params.end());
  std::sort(sorted_params.begin(), sorted_params.end(),
            [](const Param* a, const Param* b) { return a->id() < b->id(); });
  std::vector<const PersistedField*> sorted_fields(fields.begin(), fields.end());
  std::sort(sorted_fields.begin(), sorted_fields.end(),
            [](const PersistedField* a, const PersistedField* b) { return a->key() < b->key(); });

  std::string out = "{\"version\":" + json_quote(version) + ",\"params\":{";
  const char* separator = "";
  for (const Param* param : sorted_params) {
    out += separator + json_quote(param->id()) + ":" + value_json(*param);
    separator = ",";
  }
  out += "},\"fields\":{";
  separator = "";
  for (const PersistedField* field : sorted_fields) {
    // The separator changes only after a member is written, so leaving out the first field puts no
    // comma before the second.
    const std::optional<std::string> text = field->save();
    if (!text) continue;
    // The field's JSON is quoted as a string: {"a":1} is stored as "{\"a\":1}". Parsing undoes the
    // escapes, so load gets the text that save returned.
    out += separator + json_quote(field->key()) + ":" + json_quote(*text);
    separator = ",";
  }
  out += "}}";
  return out;
}

StateLoadReport load_state_json(std::string_view text, std::span<Param* const> params,
                                std::span<PersistedField* const> fields, bool jump_smoothers) {
  auto parsed = SavedState::parse(text);
  if (auto* refusal = std::get_if<StateRefusal>(&parsed)) return {false, refusal->reason, {}};
  return apply_state(std::get<SavedState>(parsed), params, fields, jump_smoothers);
}

StateLoadReport apply_state(const SavedState& state, std::span<Param* const> params,
                            std::span<PersistedField* const> fields, bool jump_smoothers) {
  StateLoadReport report;
  const Json& root = state.document().root;
  // Accepted says only that the text was a state. An empty object is accepted and changes nothing,
  // as both members are optional.
  report.accepted = true;

  if (const auto member = root.find("params"); member != root.end()) {
    if (!member->is_object()) {
      report.skipped.emplace_back("params: not an object");
    } else {
      // The library's objects hold each key once, in sorted order, so members are not applied in
      // the order of the text.
      for (const auto& [id, value] : member->items()) {
        Param* param = find_param(params, id);
        if (param == nullptr) {
          report.skipped.push_back("params." + id + ": unknown parameter");
        } else if (auto problem = load_param(*param, value, jump_smoothers)) {
          report.skipped.push_back("params." + id + ": " + *problem);
        }
      }
    }
  }

  if (const auto member = root.find("fields"); member != root.end()) {
    if (!member->is_object()) {
      report.skipped.emplace_back("fields: not an object");
    } else {
      for (const auto& [key, value] : member->items()) {
        PersistedField* field = find_field(fields, key);
        if (field == nullptr) {
          report.skipped.push_back("fields." + key + ": unknown field");
        } else if (!value.is_string()) {
          report.skipped.push_back("fields." + key + ": expected a JSON text in a string");
        } else if (!field->load(value.get_ref<const std::string&>())) {
          // The field itself judges its text, and a false result adds a line to the report without
          // stopping the loop.
          report.skipped.push_back("fields." + key + ": unusable value");
        }
      }
    }
  }
  return report;
}

}  // namespace fw
