#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::params {

// A field's value read from its text, not yet taken over.
class FieldValue {
 public:
  virtual ~FieldValue() = default;
  // Takes the value over into the field it was read for, once. Cheap: the reading
  // was done before.
  virtual void apply() = 0;
};

// A piece of plug-in state saved next to the parameters under its own key, as a
// JSON text of its own. A state load reads every field's text first and applies
// the values afterwards, so that reading never holds the engine up.
class PersistedField {
 public:
  virtual ~PersistedField() = default;

  virtual std::string_view key() const = 0;
  // The field as a JSON text, or nothing when it cannot be written.
  virtual std::optional<std::string> save() const = 0;
  // Reads a JSON text in the form `save` writes, changing nothing: the value that
  // applies it, or null when the text is not usable.
  virtual std::unique_ptr<FieldValue> parse(std::string_view json_text) const = 0;
};

}  // namespace zelvo::params
