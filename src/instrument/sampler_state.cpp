#include "instrument/sampler_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "base/hex.h"
#include "base/utf.h"
#include "params/json_reader.h"
#include "params/json_text.h"
#include "params/persisted_field.h"
#include "platform/path_text.h"

namespace zelvo::instrument {

using base::bytes_of_hex;
using base::hex_text;
using base::is_valid_utf8;
using base::kPluginVersion;
using base::utf8_rendering;

namespace {

// The text a field holds when it is a JSON string and nothing else.
std::optional<std::string> json_string_text(std::string_view json_text) {
  params::JsonReader reader(json_text, params::kMaxStateNesting);
  if (reader.next_kind() != params::JsonReader::Kind::String) return std::nullopt;
  std::optional<std::string> text = reader.read_string(json_text.size());
  if (!text || !reader.finish()) return std::nullopt;
  return text;
}

// A path read from a state, for "sample-path" in memory.
class PathValue final : public params::FieldValue {
 public:
  PathValue(std::shared_ptr<SamplePathText> target, std::string path)
      : target_(std::move(target)), path_(std::move(path)) {}
  void apply() override { target_->set(std::move(path_)); }

 private:
  std::shared_ptr<SamplePathText> target_;
  std::string path_;
};

// "sample-path": the path as a JSON string, its nearest text when it is not valid
// UTF-8. `saved` is the path to write, read once for both path fields.
class SamplePathField final : public params::PersistedField {
 public:
  SamplePathField(std::shared_ptr<SamplePathText> path, std::string saved)
      : path_(std::move(path)), saved_(std::move(saved)) {}

  std::string_view key() const override { return "sample-path"; }

  std::optional<std::string> save() const override {
    return params::json_quote(is_valid_utf8(saved_) ? saved_ : utf8_rendering(saved_));
  }

  std::unique_ptr<params::FieldValue> parse(std::string_view json_text) const override {
    std::optional<std::string> path = json_string_text(json_text);
    if (!path) return nullptr;
    return std::make_unique<PathValue>(path_, std::move(*path));
  }

 private:
  std::shared_ptr<SamplePathText> path_;
  std::string saved_;
};

// "sample-path-bytes": a path that is not valid UTF-8, exactly, as a JSON string of
// hexadecimal digits; left out for any other. It applies after "sample-path", so it
// wins when both are there.
class SamplePathBytesField final : public params::PersistedField {
 public:
  SamplePathBytesField(std::shared_ptr<SamplePathText> path, std::string saved)
      : path_(std::move(path)), saved_(std::move(saved)) {}

  std::string_view key() const override { return "sample-path-bytes"; }

  std::optional<std::string> save() const override {
    if (is_valid_utf8(saved_)) return std::nullopt;
    return params::json_quote(hex_text(saved_));
  }

  std::unique_ptr<params::FieldValue> parse(std::string_view json_text) const override {
    const std::optional<std::string> hex = json_string_text(json_text);
    if (!hex) return nullptr;
    std::optional<std::string> bytes = bytes_of_hex(*hex);
    if (!bytes) return nullptr;
    return std::make_unique<PathValue>(path_, std::move(*bytes));
  }

 private:
  std::shared_ptr<SamplePathText> path_;
  std::string saved_;
};

class SizeValue final : public params::FieldValue {
 public:
  SizeValue(std::shared_ptr<params::EditorSize> target, params::EditorSize::Size size, float zoom)
      : target_(std::move(target)), size_(size), zoom_(zoom) {}
  void apply() override {
    target_->set(size_.width, size_.height);
    target_->set_zoom(zoom_);
  }

 private:
  std::shared_ptr<params::EditorSize> target_;
  params::EditorSize::Size size_;
  float zoom_;
};

// Any JSON number (the editor takes the nearest zoom it offers).
std::optional<float> read_zoom(params::JsonReader& reader) {
  if (reader.next_kind() != params::JsonReader::Kind::Number) {
    reader.skip_value();
    return std::nullopt;
  }
  const std::optional<params::JsonNumber> number = reader.read_number();
  if (!number) return std::nullopt;
  // Within the float range before narrowing; the nearest zoom is taken anyway.
  return static_cast<float>(std::clamp(number->value, 0.0, 16.0));
}

std::optional<std::uint32_t> read_dimension(params::JsonReader& reader) {
  if (reader.next_kind() != params::JsonReader::Kind::Number) {
    reader.skip_value();
    return std::nullopt;
  }
  const std::optional<params::JsonNumber> number = reader.read_number();
  if (!number || number->kind != params::JsonNumber::Kind::Unsigned ||
      number->unsigned_value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number->unsigned_value);
}

// [width, height]: two unsigned 32-bit integers.
std::optional<params::EditorSize::Size> read_size(params::JsonReader& reader) {
  if (reader.next_kind() != params::JsonReader::Kind::Array) {
    reader.skip_value();
    return std::nullopt;
  }
  reader.enter_array();
  std::array<std::optional<std::uint32_t>, 2> dimensions;
  std::size_t count = 0;
  while (reader.next_element()) {
    if (count < dimensions.size()) {
      dimensions[count] = read_dimension(reader);
    } else {
      reader.skip_value();
    }
    ++count;
  }
  if (count != dimensions.size() || !dimensions[0] || !dimensions[1]) return std::nullopt;
  return params::EditorSize::Size{*dimensions[0], *dimensions[1]};
}

// "editor-state": {"size":[width,height]} in logical pixels, and "zoom" beside it
// unless the zoom is 1 (states of versions without a zoom open at 1; those
// versions read only "size"); other members are skipped.
class EditorStateField final : public params::PersistedField {
 public:
  explicit EditorStateField(std::shared_ptr<params::EditorSize> size) : size_(std::move(size)) {}

  std::string_view key() const override { return "editor-state"; }

  std::optional<std::string> save() const override {
    const auto size = size_->get();
    std::string text =
        "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]";
    const float zoom = size_->zoom();
    if (zoom != 1.0f) text += ",\"zoom\":" + params::json_number(zoom);
    return text + "}";
  }

  std::unique_ptr<params::FieldValue> parse(std::string_view json_text) const override {
    params::JsonReader reader(json_text, params::kMaxStateNesting);
    if (!reader.enter_object()) return nullptr;
    std::optional<params::EditorSize::Size> size;
    std::optional<float> zoom = 1.0f;
    params::JsonKey key;
    while (reader.next_member(key)) {
      if (key.text == "size") {
        size = read_size(reader);
      } else if (key.text == "zoom") {
        zoom = read_zoom(reader);
      } else {
        reader.skip_value();
      }
    }
    // A zoom that is no number makes the field unusable, as a size that is none does.
    if (!reader.finish() || !size || !zoom) return nullptr;
    return std::make_unique<SizeValue>(size_, *size, *zoom);
  }

 private:
  std::shared_ptr<params::EditorSize> size_;
};

// A field read and passed over without a word: a preset's "editor-state", which
// would otherwise be reported as unknown when a state is loaded as a preset.
class IgnoredField final : public params::PersistedField {
 public:
  explicit IgnoredField(std::string_view key) : key_(key) {}
  std::string_view key() const override { return key_; }
  std::optional<std::string> save() const override { return std::nullopt; }
  std::unique_ptr<params::FieldValue> parse(std::string_view) const override {
    return std::make_unique<NoValue>();
  }

 private:
  struct NoValue final : params::FieldValue {
    void apply() override {}
  };
  std::string_view key_;
};

// The persisted fields of a parameter set, for one save or parse; the path fields
// read into `path_target`.
struct SamplerFields {
  SamplerFields(const SamplerParams& params, std::shared_ptr<SamplePathText> path_target)
      : saved_path(params.sample_path->get()),
        editor_state(params.editor_state),
        sample_path(path_target, saved_path),
        sample_path_bytes(std::move(path_target), saved_path) {}
  explicit SamplerFields(const SamplerParams& params) : SamplerFields(params, params.sample_path) {}

  std::array<const params::PersistedField*, 3> all() const {
    return {&editor_state, &sample_path, &sample_path_bytes};
  }
  // A preset's: the sample, but not the window.
  std::array<const params::PersistedField*, 2> of_preset() const {
    return {&sample_path, &sample_path_bytes};
  }

  // Read once under its lock, so that both path fields write the same path.
  const std::string saved_path;
  EditorStateField editor_state;
  SamplePathField sample_path;
  SamplePathBytesField sample_path_bytes;
  IgnoredField ignored_editor_state{"editor-state"};
};

}  // namespace

std::string save_state(const SamplerParams& params) {
  const SamplerFields fields(params);
  return params::save_state_json(kPluginVersion, params.all(), fields.all());
}

std::string save_state(const SamplerEngine& plugin) { return save_state(*plugin.params()); }

std::variant<params::SavedState, params::StateRefusal> parse_state(const SamplerParams& params,
                                                                   std::string_view text) {
  const SamplerFields fields(params);
  return params::SavedState::parse(text, params.all(), fields.all());
}

std::string save_preset_state(const SamplerParams& params, params::JsonMember preset) {
  const SamplerFields fields(params);
  return params::save_state_json(kPluginVersion, params.all(), fields.of_preset(),
                                 std::span<const params::JsonMember>(&preset, 1));
}

std::variant<params::SavedState, params::StateRefusal> parse_preset_state(
    const SamplerParams& params, std::string_view text, params::StateMember& preset,
    std::shared_ptr<SamplePathText> sample_path) {
  const SamplerFields fields(params, std::move(sample_path));
  const std::array<const params::PersistedField*, 3> read = {
      &fields.sample_path, &fields.sample_path_bytes, &fields.ignored_editor_state};
  params::StateMember* const members[] = {&preset};
  return params::SavedState::parse(text, params.all(), read, members);
}

void apply_state(SamplerEngine& plugin, params::SavedState& state) {
  const auto activation = plugin.activation();
  // Every version so far has saved a format that loads as it is. When the format
  // changes, states of older versions (state.version()) are converted here, before
  // they are applied. Projects from before `sync` play unsynced.
  state.default_missing(plugin.params()->sync, 0.0f);
  state.apply(activation.has_value());
  if (activation) {
    // As a host does after restoring an active instance.
    plugin.initialize(activation->sample_rate, activation->max_block_frames);
  }
}

params::StateLoadReport load_state(SamplerEngine& plugin, std::string_view text) {
  auto parsed = parse_state(*plugin.params(), text);
  if (auto* refusal = std::get_if<params::StateRefusal>(&parsed))
    return {false, refusal->reason, {}};
  auto& state = std::get<params::SavedState>(parsed);
  apply_state(plugin, state);
  return {true, {}, state.skipped()};
}

}  // namespace zelvo::instrument
