#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fw {

// A piece of plug-in state saved next to the parameters under its own key, as a
// JSON text of its own.
class PersistedField {
 public:
  virtual ~PersistedField() = default;

  virtual std::string_view key() const = 0;
  // The field as a JSON text, or nothing when it cannot be written.
  virtual std::optional<std::string> save() const = 0;
  // Takes over a JSON text in the form `save` writes. False, with the field left as
  // it was, when the text is not usable.
  virtual bool load(std::string_view json_text) = 0;
};

}  // namespace fw
