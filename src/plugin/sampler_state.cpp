/*
 * Converts the sampler's state to and from JSON. Two field adapters carry what is not a plain
 * parameter, the sample path and the editor's size and zoom; saving and loading pass them with the
 * parameters to the framework's state functions. Each adapter checks its whole text before it
 * stores anything, so a refused value leaves the old one in place. Loading into an engine that is
 * already initialized initializes it again with the same rate and block size.
 */
#include "plugin/sampler_state.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "framework/json_text.h"
#include "framework/persisted_field.h"
#include "sample/path_text.h"

namespace zelvo {
namespace {

using nlohmann::json;

// Blank text gives an empty view. Otherwise the view runs from the first to the last character
// that is not space: for two spaces, "a" with its quotes and one more space, first is 2, the last
// is 4 and the length 3.
std::string_view trim_json_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<json> parse_json(std::string_view text) {
  // The last argument turns exceptions off: malformed text comes back as a discarded value, which
  // becomes nullopt below.
  json value = json::parse(text.data(), text.data() + text.size(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// "sample-path": the path as a JSON string, read and written under its lock.
class SamplePathField final : public fw::PersistedField {
 public:
  explicit SamplePathField(std::shared_ptr<SamplePathText> path) : path_(std::move(path)) {}

  std::string_view key() const override { return "sample-path"; }

  std::optional<std::string> save() const override {
    const std::string path = path_->get();
    if (!is_valid_utf8(path)) return std::nullopt;  // JSON text is Unicode
    return fw::json_quote(path);
  }

  bool load(std::string_view json_text) override {
    const std::string_view trimmed = trim_json_space(json_text);
    // Only a JSON string starts with a quote, so other values are refused without being parsed.
    // The test looks at the very first character, which is why space is trimmed before it.
    if (trimmed.empty() || trimmed.front() != '"') return false;
    auto value = parse_json(trimmed);
    if (!value || !value->is_string()) return false;
    path_->set(value->get<std::string>());
    return true;
  }

 private:
  std::shared_ptr<SamplePathText> path_;
};

// "editor-state": {"size":[width,height]} in logical pixels, and "zoom" beside it
// unless the zoom is 1 (states of versions without a zoom open at 1; those
// versions read only "size").
class EditorStateField final : public fw::PersistedField {
 public:
  explicit EditorStateField(std::shared_ptr<fw::EditorSize> size) : size_(std::move(size)) {}

  std::string_view key() const override { return "editor-state"; }

  std::optional<std::string> save() const override {
    const auto size = size_->get();
    // A size of 800 by 600 at zoom 1 gives {"size":[800,600]}.
    std::string text =
        "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]";
    const float zoom = size_->zoom();
    if (zoom != 1.0f) text += ",\"zoom\":" + fw::json_number(zoom);
    return text + "}";
  }

  bool load(std::string_view json_text) override {
    auto value = parse_json(json_text);
    if (!value || !value->is_object()) return false;
    const auto size = value->find("size");
    if (size == value->end() || !size->is_array() || size->size() != 2) return false;
    const auto width = dimension((*size)[0]);
    const auto height = dimension((*size)[1]);
    if (!width || !height) return false;
    // A missing zoom sets 1 rather than keeping the present zoom, while a zoom that is not a
    // number refuses the size as well.
    float zoom = 1.0f;
    if (const auto member = value->find("zoom"); member != value->end()) {
      if (!member->is_number()) return false;
      zoom = member->get<float>();
    }
    size_->set(*width, *height);
    size_->set_zoom(zoom);
    return true;
  }

 private:
  static std::optional<std::uint32_t> dimension(const json& value) {
    // Accepts whole, non-negative numbers only: -5, 800.5 and 800.0 are all refused, the last
    // because its decimal point makes it a float to the parser.
    if (!value.is_number_unsigned()) return std::nullopt;
    const auto number = value.get<std::uint64_t>();
    // Compared in 64 bits before narrowing: 4294967296 would otherwise turn into 0.
    if (number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }

  std::shared_ptr<fw::EditorSize> size_;
};

}  // namespace

std::string save_state(const SamplerParams& params) {
  const EditorStateField editor_state(params.editor_state);
  const SamplePathField sample_path(params.sample_path);
  const std::array<const fw::PersistedField*, 2> fields = {&editor_state, &sample_path};
  return fw::save_state_json(kPluginVersion, params.all(), fields);
}

std::string save_state(const SamplerEngine& plugin) { return save_state(*plugin.params()); }

fw::StateLoadReport load_state(SamplerEngine& plugin, std::string_view text) {
  auto parsed = fw::SavedState::parse(text);
  // A refusal returns here, before the engine is touched.
  if (auto* refusal = std::get_if<fw::StateRefusal>(&parsed)) return {false, refusal->reason, {}};
  return load_state(plugin, std::get<fw::SavedState>(parsed));
}

fw::StateLoadReport load_state(SamplerEngine& plugin, const fw::SavedState& state) {
  SamplerParams& params = *plugin.params();
  EditorStateField editor_state(params.editor_state);
  SamplePathField sample_path(params.sample_path);
  const std::array<fw::PersistedField*, 2> fields = {&editor_state, &sample_path};
  // Taken before the state is applied. Without a value there is no rate or block size to
  // initialize with, so the state is applied and nothing more.
  const auto activation = plugin.activation();
  // Every version so far has saved the same format, so each loads as it is. When
  // the format changes, states of older versions (state.version()) are converted
  // here, before they are applied.
  fw::StateLoadReport report = fw::apply_state(state, params.all(), fields, activation.has_value());
  if (report.accepted && activation) {
    // As a host does after restoring an active instance.
    plugin.initialize(activation->sample_rate, activation->max_block_frames);
  }
  return report;
}

}  // namespace zelvo
