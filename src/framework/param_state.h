#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/param.h"
#include "framework/persisted_field.h"

namespace fw {

// The saved state of a plug-in: one compact JSON object
//   {"version":V,"params":{ID:{"f32":x}|{"bool":b}|{"string":variant},...},"fields":{KEY:TEXT,...}}
// with the members of "params" and "fields" in ascending byte order of their keys.
// Parameters are written with their unmodulated plain values; a field that cannot
// be written is left out.
std::string save_state_json(std::string_view version, std::span<Param* const> params,
                            std::span<const PersistedField* const> fields);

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

// States nest three deep; deeper texts are refused before they are parsed, so that
// a hostile one costs neither time nor memory.
inline constexpr std::size_t kMaxStateNesting = 8;

// A saved state read from its text, not yet applied.
class SavedState {
 public:
  // Refused when the text is not a JSON object, nests deeper than
  // kMaxStateNesting or holds a number beyond the range of a double.
  static std::variant<SavedState, StateRefusal> parse(std::string_view text);

  // The "version" the state was saved by; empty when it names none.
  const std::string& version() const { return version_; }

  struct Document;
  const Document& document() const { return *document_; }

 private:
  std::shared_ptr<const Document> document_;
  std::string version_;
};

// Applies what it can of a parsed state; see load_state_json.
StateLoadReport apply_state(const SavedState& state, std::span<Param* const> params,
                            std::span<PersistedField* const> fields, bool jump_smoothers);

// Loads what it can from a saved state: parameters without a member keep their
// values, unknown IDs and values of the wrong kind are skipped, and a field whose
// text is unusable stays as it was. Enums take a variant ID ("string") or an index
// ("i32"). With `jump_smoothers`, every restored float parameter's smoother jumps to
// the new value instead of gliding (for an instance that already runs at a rate).
StateLoadReport load_state_json(std::string_view text, std::span<Param* const> params,
                                std::span<PersistedField* const> fields, bool jump_smoothers);

}  // namespace fw
