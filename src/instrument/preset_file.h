#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "instrument/sample_load_queue.h"
#include "instrument/sampler_params.h"
#include "params/param_state.h"

namespace zelvo::instrument {

// A user preset's text: the saved state without "editor-state", and after
// "fields" the member "preset": {"name": NAME, "created": "2024-05-01T12:30:00Z"}.
// A saved state (without "preset") reads as a preset too.

inline constexpr std::size_t kMaxPresetNameCharacters = 64;

// Why `name` cannot name a preset (empty or only white space, more than 64
// characters, not valid UTF-8), in words for the user; nothing when it can.
std::optional<std::string> preset_name_problem(std::string_view name);

// What a preset's text says of itself.
struct PresetInfo {
  std::string name;     // empty when the text names none (or none of 1 to 64 characters)
  std::string created;  // ISO 8601, in UTC; empty when not given
};

// "preset" as a state reader meets it. Unknown members inside it are skipped, so
// that newer versions may add some.
class PresetMember final : public params::StateMember {
 public:
  std::string_view key() const override { return "preset"; }
  void read(params::JsonReader& reader) override;

  const PresetInfo& info() const { return info_; }
  // Where its value lies in the text, once read (the last one, if given twice).
  struct Span {
    std::size_t begin, end;
  };
  const std::optional<Span>& span() const { return span_; }

 private:
  PresetInfo info_;
  std::optional<Span> span_;
};

std::string preset_file_text(const SamplerParams& params, const PresetInfo& info);

// A preset's text read to its end, changing nothing; its sample-path fields go to
// `sample_path` when applied.
struct PresetReading {
  params::SavedState state;
  PresetInfo info;
};
std::variant<PresetReading, params::StateRefusal> read_preset_text(
    const SamplerParams& params, std::string_view text,
    std::shared_ptr<SamplePathText> sample_path);

// Only the "preset" member, and whether the text is a state at all.
std::variant<PresetInfo, params::StateRefusal> read_preset_info(std::string_view text);

// The text of a preset (one that reads) with `info` in its "preset" member, added
// when it has none; every other byte stays as it was.
std::string with_preset_info(std::string_view text, const PresetInfo& info);

// A time as "created" gives it, and the seconds since 1970 such a text names
// (nothing for a text of another form).
std::string iso_time(std::chrono::system_clock::time_point time);
std::optional<std::int64_t> seconds_since_epoch(std::string_view iso_time);

}  // namespace zelvo::instrument
