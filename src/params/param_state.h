#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "params/json_reader.h"
#include "params/param.h"
#include "params/persisted_field.h"

namespace zelvo::params {

// The saved state of a plug-in: one compact JSON object
//   {"version":V,"params":{ID:{"f32":x}|{"bool":b}|{"string":variant},...},"fields":{KEY:TEXT,...}}
// with the members of "params" and "fields" in ascending byte order of their keys.
// Parameters are written with their unmodulated plain values; a field that cannot
// be written is left out. `members` follow "fields" at the top level, in their order.
struct JsonMember {
  std::string_view key;
  std::string json;  // the member's value as a JSON text
};
std::string save_state_json(std::string_view version, std::span<Param* const> params,
                            std::span<const PersistedField* const> fields,
                            std::span<const JsonMember> members = {});

// A top-level member of a state besides "version", "params" and "fields", read by
// whoever knows it (a preset's "preset").
class StateMember {
 public:
  virtual ~StateMember() = default;
  virtual std::string_view key() const = 0;
  // Reads exactly one value from `reader`, each time the member occurs. A fault
  // there refuses the state, as any other would.
  virtual void read(JsonReader& reader) = 0;
};

struct StateLoadReport {
  // False when the text is not a usable state; nothing was changed then, and
  // `refusal` says why ("not a JSON object", "a number out of range", ...).
  bool accepted = false;
  std::string refusal;
  // One line per member that was skipped, e.g. "params.tune: expected {\"f32\": number}".
  std::vector<std::string> skipped;
};

// Why a text is not a saved state.
struct StateRefusal {
  std::string reason;
};

// States nest three deep and a field's text two; a deeper state is refused, a
// deeper field's text is not used.
inline constexpr std::size_t kMaxStateNesting = 8;
// A field's text beyond this is skipped without being kept.
inline constexpr std::size_t kMaxFieldTextBytes = 1u << 20;
// Skipped members are reported one by one up to this many; one line counts the rest.
inline constexpr std::size_t kMaxReportedSkips = 100;

class StateReader;

// A saved state read completely from its text, for the parameters and fields it
// was read for, not yet applied. Reading takes time in proportion to the text and
// keeps only what applies (one value per parameter and field, the first report
// lines), whatever the text holds, so a hostile one costs no more than its bytes.
class SavedState {
 public:
  // Refused when the text is not a JSON object, nests deeper than kMaxStateNesting
  // or holds a number beyond the range of a double. Otherwise it takes what it can:
  // unknown IDs and values of the wrong kind are skipped, enums take a variant ID
  // ("string") or an index ("i32"), and a field whose text is unusable gives no
  // value. Of members given twice the last counts. Top-level members named by
  // `members` go to them; other unknown ones are skipped.
  static std::variant<SavedState, StateRefusal> parse(std::string_view text,
                                                      std::span<Param* const> params,
                                                      std::span<const PersistedField* const> fields,
                                                      std::span<StateMember* const> members = {});

  // The "version" the state was saved by; empty when it names none.
  const std::string& version() const { return version_; }
  const std::vector<std::string>& skipped() const { return skipped_; }

  // Gives the parameters and fields their values, once: parameters without a member
  // keep theirs, and so do fields without a usable text. With `jump_smoothers`,
  // every restored float parameter's smoother jumps to the new value instead of
  // gliding (for an instance that already runs at a rate). No reading happens here.
  void apply(bool jump_smoothers);
  // A parameter newer than the state's version takes `plain` when the state does
  // not name it, so that an older project sounds as it was saved.
  void default_missing(const Param& param, float plain);
  // The fields' part of apply alone, for a reader that sets the parameters its own
  // way (the editor, through gestures).
  void apply_fields();
  // The plain value read for params[index] of the parse, if it had one.
  std::optional<float> value(std::size_t index) const { return values_.at(index); }

 private:
  friend class StateReader;

  std::string version_;
  std::vector<Param*> params_;
  std::vector<std::optional<float>> values_;  // plain values, by the index in params_
  std::vector<bool> named_;                   // the state has a member for it
  std::vector<std::unique_ptr<FieldValue>> field_values_;
  std::vector<std::string> skipped_;
};

}  // namespace zelvo::params
