/*
 * Turns a plug-in's parameters and fields into one JSON text and back. Reading has two stages:
 * SavedState::parse lets a StateReader walk the text once and fill one slot per parameter and
 * field, and apply later hands those slots over, so default_missing belongs between the two. The
 * slots run parallel to the spans given to parse, so an index means the same parameter throughout.
 * A malformed text refuses the whole state, while a well-formed member of the wrong shape costs
 * only itself and is reported as skipped. That holds because each read step takes exactly one
 * value from the shared reader, good or bad.
 */
#include "params/param_state.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "params/enum_param.h"
#include "params/float_param.h"
#include "params/json_reader.h"
#include "params/json_text.h"

namespace zelvo::params {
namespace {

// Longer "version" texts and enum variant IDs name nothing.
constexpr std::size_t kMaxNameBytes = kMaxJsonKeyBytes;

// A JSON number as a float; beyond the float range it saturates (the parameter's
// clamp does the rest).
float narrow_to_float(double value) {
  // Converting a double beyond the float range is undefined behaviour, so the clamp must come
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
      // The list is indexed without a bounds check, so the plain value goes through the
      // parameter's clamp first.
      const auto index = static_cast<std::size_t>(e.clamp_plain(plain));
      return "{\"string\":" + json_quote(e.variants()[index].id) + "}";
    }
  }
  return "null";
}

// An "i32" index, when it is an integer that names a variant.
std::optional<int> variant_index(const EnumParam& param, const JsonNumber& number) {
  // The comparison is made in 64 bits, before the cast to int, so that 4294967296 is refused
  // instead of wrapping round to variant 0.
  const auto count = static_cast<std::uint64_t>(param.count());
  if (number.kind == JsonNumber::Kind::Unsigned && number.unsigned_value < count) {
    return static_cast<int>(number.unsigned_value);
  }
  if (number.kind == JsonNumber::Kind::Negative && number.negative_value == 0) return 0;  // "-0"
  return std::nullopt;
}

// A key as a report line shows it: a cut one ends with "..." after its last whole
// character.
std::string shown_key(const JsonKey& key) {
  if (!key.cut) return key.text;
  std::string text = key.text;
  // Steps back over UTF-8 continuation bytes to just after the last lead byte, then compares the
  // length that byte announces with what is there. A text cut after E2 82 has 2 of 3 bytes, so
  // both are dropped; a complete character stays.
  std::size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const auto byte = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (text.size() - (lead - 1) < length) text.resize(lead - 1);
  }
  return text + "...";
}

}  // namespace

// Walks a state's text once, member by member, filling a SavedState.
class StateReader {
 public:
  StateReader(std::string_view text, SavedState& state,
              std::span<const PersistedField* const> fields, std::span<StateMember* const> members)
      : reader_(text, kMaxStateNesting), state_(state), fields_(fields), members_(members) {
    // Sorts the IDs into buckets by length; an ID of 4 bytes needs slots 0 to 4, hence the size
    // plus one. The buckets hold views, so the ID strings must outlive the reader.
    for (std::size_t i = 0; i < state.params_.size(); ++i) {
      const std::string& id = state.params_[i]->id();
      if (ids_by_length_.size() <= id.size()) ids_by_length_.resize(id.size() + 1);
      ids_by_length_[id.size()].emplace_back(id, i);
    }
  }

  // Why the text is no state; nothing when it is one.
  std::optional<std::string> read() {
    if (reader_.next_kind() != JsonReader::Kind::Object) {
      reader_.skip_value();  // for the fault, when there is one
    } else {
      reader_.enter_object();
      JsonKey key;
      while (reader_.next_member(key)) {
        if (key.text == "version") {
          read_version();
        } else if (key.text == "params") {
          read_params();
        } else if (key.text == "fields") {
          read_fields();
        } else if (StateMember* member = member_named(key)) {
          member->read(reader_);
        } else {
          reader_.skip_value();
        }
      }
      // Leaving the loop does not prove that the text was sound, so finish() decides. The closing
      // count is added only to an accepted state.
      if (reader_.finish()) {
        count_unreported();
        return std::nullopt;
      }
    }
    switch (reader_.fault()) {
      case JsonFault::TooDeep:
        return "nested too deeply";
      case JsonFault::NumberOutOfRange:
        return "a number out of range";  // e.g. 1e400
      default:
        return "not a JSON object";
    }
  }

 private:
  // Whether a skipped member gets a line of its own; the rest are counted.
  bool reported() {
    // With 250 skipped members the list ends up with 100 lines and a last one reading "150 more
    // members".
    if (state_.skipped_.size() < kMaxReportedSkips) return true;
    ++unreported_;
    return false;
  }
  void skip(std::string_view where, const JsonKey& key, std::string_view why) {
    if (reported()) add_line(std::string(where) + shown_key(key) + ": " + std::string(why));
  }
  void skip(std::string line) {
    if (reported()) add_line(std::move(line));
  }
  void add_line(std::string line) { state_.skipped_.push_back(std::move(line)); }
  void count_unreported() {
    // Appends directly, since going through skip() would meet the full list and raise the count
    // instead of reporting it.
    if (unreported_ > 0) state_.skipped_.push_back(std::to_string(unreported_) + " more members");
  }

  StateMember* member_named(const JsonKey& key) const {
    // A cut key holds just the start of the real one, which could happen to equal a known key.
    if (key.cut) return nullptr;
    for (StateMember* member : members_) {
      if (member->key() == key.text) return member;
    }
    return nullptr;
  }

  void read_version() {
    // Cleared first, so that a repeated "version" of another kind or beyond the length limit
    // leaves the version empty and not at its earlier value.
    state_.version_.clear();
    if (reader_.next_kind() != JsonReader::Kind::String) {
      reader_.skip_value();
    } else if (auto version = reader_.read_string(kMaxNameBytes)) {
      state_.version_ = std::move(*version);
    }
  }

  std::optional<std::size_t> param_index(const JsonKey& id) const {
    // Empty keys are turned away here because front() below needs a character, and longer ones
    // than the longest ID because they have no bucket.
    if (id.cut || id.text.empty() || id.text.size() >= ids_by_length_.size()) return std::nullopt;
    for (const auto& [known, index] : ids_by_length_[id.text.size()]) {
      if (known.front() == id.text.front() && known == id.text) return index;
    }
    return std::nullopt;
  }

  void read_params() {
    // A second "params" object replaces the first as a whole: parameters that it does not name
    // lose the values read before.
    std::fill(state_.values_.begin(), state_.values_.end(), std::nullopt);
    std::fill(state_.named_.begin(), state_.named_.end(), false);
    if (reader_.next_kind() != JsonReader::Kind::Object) {
      // Reported only when the value could be skipped; after a fault the whole state is refused
      // and its lines are of no use.
      if (reader_.skip_value()) skip("params: not an object");
      return;
    }
    reader_.enter_object();
    JsonKey id;
    while (reader_.next_member(id)) {
      const std::optional<std::size_t> index = param_index(id);
      if (!index) {
        if (reader_.skip_value()) skip("params.", id, "unknown parameter");
        continue;
      }
      // Set before the value is looked at, so a parameter with an unusable value still counts as
      // named and default_missing leaves it alone.
      state_.named_[*index] = true;
      std::optional<float>& value = state_.values_[*index];
      const char* problem = read_param_value(*state_.params_[*index], value);
      if (problem != nullptr) {
        // The slot may be filled despite the problem, by an earlier member of the same ID or by
        // the first tag of {"f32":1,"x":2}, which is refused only once "x" turns up.
        value.reset();
        skip("params.", id, problem);
      }
    }
  }

  // A parameter's {"tag": value}; the reason when it is skipped.
  const char* read_param_value(const Param& param, std::optional<float>& value) {
    constexpr const char* kNotOneMember = "expected an object with one member";
    if (reader_.next_kind() != JsonReader::Kind::Object) {
      reader_.skip_value();
      return kNotOneMember;
    }
    reader_.enter_object();
    JsonKey tag;
    if (!reader_.next_member(tag)) return kNotOneMember;
    const char* problem = read_tagged_value(param, tag, value);
    // A further member makes the object unusable whatever the first one held. The rest is still
    // read to the closing brace, so that the caller's loop goes on at the next parameter.
    if (!reader_.next_member(tag)) return problem;
    do {
      reader_.skip_value();
    } while (reader_.next_member(tag));
    return kNotOneMember;
  }

  const char* read_tagged_value(const Param& param, const JsonKey& tag,
                                std::optional<float>& value) {
    // The kind is checked before a typed read, and a mismatch skips the value instead, so the
    // reader moves past it on either path.
    const JsonReader::Kind kind = reader_.next_kind();
    switch (param.kind()) {
      case ParamKind::Float:
        if (tag.text == "f32" && kind == JsonReader::Kind::Number) {
          if (auto number = reader_.read_number()) value = narrow_to_float(number->value);
          return nullptr;
        }
        reader_.skip_value();
        return "expected {\"f32\": number}";
      case ParamKind::Bool:
        if (tag.text == "bool" && kind == JsonReader::Kind::Bool) {
          if (auto on = reader_.read_bool()) value = *on ? 1.0f : 0.0f;
          return nullptr;
        }
        reader_.skip_value();
        return "expected {\"bool\": true or false}";
      case ParamKind::Enum:
        return read_variant(static_cast<const EnumParam&>(param), tag, kind, value);
    }
    reader_.skip_value();
    return "unknown parameter kind";
  }

  const char* read_variant(const EnumParam& param, const JsonKey& tag, JsonReader::Kind kind,
                           std::optional<float>& value) {
    // Both forms end as an index, which is the enum's plain value: the third variant's ID and
    // {"i32":2} both give 2.0. The slot is written only after the index is known to be good.
    std::optional<int> index;
    if (tag.text == "string" && kind == JsonReader::Kind::String) {
      const std::optional<std::string> id = reader_.read_string(kMaxNameBytes);
      if (id) index = param.index_of_id(*id);
      if (!index) return "unknown variant";
    } else if (tag.text == "i32") {
      if (kind != JsonReader::Kind::Number) {
        reader_.skip_value();
      } else if (auto number = reader_.read_number()) {
        index = variant_index(param, *number);
      }
      if (!index) return "index out of range";
    } else {
      reader_.skip_value();
      return "expected {\"string\": variant} or {\"i32\": index}";
    }
    value = static_cast<float>(*index);
    return nullptr;
  }

  void read_fields() {
    // As with "params", a repeated "fields" object starts again from nothing.
    for (auto& value : state_.field_values_) value.reset();
    if (reader_.next_kind() != JsonReader::Kind::Object) {
      if (reader_.skip_value()) skip("fields: not an object");
      return;
    }
    reader_.enter_object();
    JsonKey key;
    while (reader_.next_member(key)) {
      const auto field = std::find_if(fields_.begin(), fields_.end(), [&](const PersistedField* f) {
        return !key.cut && f->key() == key.text;
      });
      if (field == fields_.end()) {
        if (reader_.skip_value()) skip("fields.", key, "unknown field");
        continue;
      }
      std::unique_ptr<FieldValue>& value =
          state_.field_values_[static_cast<std::size_t>(field - fields_.begin())];
      // Dropped before the new text is judged, so that an unusable repeat does not leave the
      // earlier value to be applied.
      value.reset();
      if (reader_.next_kind() != JsonReader::Kind::String) {
        if (reader_.skip_value()) skip("fields.", key, "expected a JSON text in a string");
        continue;
      }
      const std::optional<std::string> text = reader_.read_string(kMaxFieldTextBytes);
      // read_string gives nothing both for a fault and for a text over the limit; this check tells
      // them apart, so that only the second is reported as too long.
      if (reader_.failed()) return;
      if (!text) {
        skip("fields.", key, "longer than the 1 MiB a field may take");
        continue;
      }
      value = (*field)->parse(*text);
      if (!value) skip("fields.", key, "unusable value");
    }
  }

  JsonReader reader_;
  SavedState& state_;
  std::span<const PersistedField* const> fields_;
  std::span<StateMember* const> members_;
  // The parameters' IDs and indices by the IDs' lengths: most keys that name none
  // are turned away by their length alone.
  std::vector<std::vector<std::pair<std::string_view, std::size_t>>> ids_by_length_;
  std::size_t unreported_ = 0;
};

std::variant<SavedState, StateRefusal> SavedState::parse(
    std::string_view text, std::span<Param* const> params,
    std::span<const PersistedField* const> fields, std::span<StateMember* const> members) {
  SavedState state;
  // Only pointers are copied, so the parameters must outlive the SavedState.
  state.params_.assign(params.begin(), params.end());
  state.values_.resize(params.size());
  state.named_.resize(params.size());
  state.field_values_.resize(fields.size());
  if (auto refusal = StateReader(text, state, fields, members).read())
    return StateRefusal{*refusal};
  return state;
}

void SavedState::apply(bool jump_smoothers) {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    if (!values_[i]) continue;
    Param& param = *params_[i];
    // The value is set before the jump is requested, so the new target is already in place. The
    // kind check is what makes the downcast valid.
    param.set_plain(*values_[i]);
    if (jump_smoothers && param.kind() == ParamKind::Float) {
      static_cast<FloatParam&>(param).request_smoother_jump();
    }
  }
  apply_fields();
}

void SavedState::apply_fields() {
  // The values stay in their slots afterwards, and each may be applied just once, so a caller uses
  // either this or apply(), which ends with it.
  for (std::unique_ptr<FieldValue>& value : field_values_) {
    if (value) value->apply();
  }
}

void SavedState::default_missing(const Param& param, float plain) {
  for (std::size_t i = 0; i < params_.size(); ++i) {
    // Parameters are matched by address, so one that was not given to parse changes nothing. It
    // has an effect only before apply().
    if (params_[i] == &param && !named_[i]) values_[i] = plain;
  }
}

std::string save_state_json(std::string_view version, std::span<Param* const> params,
                            std::span<const PersistedField* const> fields,
                            std::span<const JsonMember> members) {
  // Copies of the pointers are sorted, which leaves the caller's order as it is and makes the text
  // independent of it.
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
    const std::optional<std::string> text = field->save();
    // Skipping before the separator is touched keeps a left-out field from leaving a stray comma.
    if (!text) continue;
    out += separator + json_quote(field->key()) + ":" + json_quote(*text);
    separator = ",";
  }
  out += "}";
  // The member's text goes in as it stands, so it must already be valid JSON; only the key is
  // quoted here.
  for (const JsonMember& member : members) out += "," + json_quote(member.key) + ":" + member.json;
  out += "}";
  return out;
}

}  // namespace zelvo::params
