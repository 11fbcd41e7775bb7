/*
 * Writes, reads and edits the text of a user preset, a saved state with a "preset" member for name
 * and time. PresetMember is handed to the state parser, collects that member as the parser meets
 * it and notes which bytes it covers. read_preset_text and read_preset_info take the name and time
 * from it, and with_preset_info uses the byte range to replace the member without rewriting the
 * rest.
 */
#include "instrument/preset_file.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/utf.h"
#include "instrument/sampler_state.h"
#include "params/json_text.h"

namespace zelvo::instrument {

using params::JsonReader;

namespace {

// Longer texts in "preset" are no name or time of a preset: they are skipped.
constexpr std::size_t kMaxNameBytes = 4 * kMaxPresetNameCharacters;
constexpr std::size_t kMaxTimeBytes = 64;

std::string info_json(const PresetInfo& info) {
  return "{\"name\":" + params::json_quote(info.name) +
         ",\"created\":" + params::json_quote(info.created) + "}";
}

// A string member's text, when it is a string of at most `max_bytes`.
std::string read_text(JsonReader& reader, std::size_t max_bytes) {
  // A value of another kind must still be skipped, or the reader would not stand at the next
  // member.
  if (reader.next_kind() != JsonReader::Kind::String) {
    reader.skip_value();
    return {};
  }
  return reader.read_string(max_bytes).value_or(std::string());
}

}  // namespace

std::optional<std::string> preset_name_problem(std::string_view name) {
  // An empty name gives npos as well, so this covers both cases.
  if (name.find_first_not_of(" \t\r\n") == std::string_view::npos) return "A preset needs a name";
  // Validity comes before the length, as counting characters means something only in valid UTF-8.
  if (!base::is_valid_utf8(name)) return "A preset's name must be valid text";
  const std::size_t characters = base::utf8_length(name);
  if (characters > kMaxPresetNameCharacters) {
    return "A preset's name takes at most 64 characters (this one has " +
           std::to_string(characters) + ")";
  }
  return std::nullopt;
}

void PresetMember::read(JsonReader& reader) {
  // Cleared first, so that a second "preset" keeps nothing of an earlier one.
  info_ = {};
  span_.reset();
  if (reader.next_kind() != JsonReader::Kind::Object) {
    reader.skip_value();
    return;
  }
  // with_preset_info replaces exactly the bytes from here to the position after the loop, so this
  // is taken before the object is entered.
  const std::size_t begin = reader.position();
  reader.enter_object();
  params::JsonKey key;
  while (reader.next_member(key)) {
    if (key.text == "name") {
      // The byte limit is 4 * 64 = 256, as a UTF-8 character takes up to four bytes. A name of 100
      // ASCII letters fits that but has too many characters, and the next line clears it.
      info_.name = read_text(reader, kMaxNameBytes);
      if (preset_name_problem(info_.name)) info_.name.clear();
    } else if (key.text == "created") {
      info_.created = read_text(reader, kMaxTimeBytes);
    } else {
      reader.skip_value();
    }
  }
  if (!reader.failed()) span_ = Span{begin, reader.position()};
}

std::string preset_file_text(const SamplerParams& params, const PresetInfo& info) {
  return save_preset_state(params, {"preset", info_json(info)});
}

std::variant<PresetReading, params::StateRefusal> read_preset_text(
    const SamplerParams& params, std::string_view text,
    std::shared_ptr<SamplePathText> sample_path) {
  PresetMember member;
  auto parsed = parse_preset_state(params, text, member, std::move(sample_path));
  if (auto* refusal = std::get_if<params::StateRefusal>(&parsed)) return std::move(*refusal);
  return PresetReading{std::move(std::get<params::SavedState>(parsed)), member.info()};
}

std::variant<PresetInfo, params::StateRefusal> read_preset_info(std::string_view text) {
  PresetMember member;
  params::StateMember* const members[] = {&member};
  // With no parameters or fields given, only the "preset" member is collected.
  auto parsed = params::SavedState::parse(text, {}, {}, members);
  if (auto* refusal = std::get_if<params::StateRefusal>(&parsed)) return std::move(*refusal);
  return member.info();
}

std::string with_preset_info(std::string_view text, const PresetInfo& info) {
  PresetMember member;
  params::StateMember* const members[] = {&member};
  // The result is not needed, only the span the member notes on the way.
  params::SavedState::parse(text, {}, {}, members);
  if (const auto& span = member.span()) {
    // In {"a":1,"preset":{}} the span is 16 to 18, so the text up to the colon and the final brace
    // are kept.
    return std::string(text.substr(0, span->begin)) + info_json(info) +
           std::string(text.substr(span->end));
  }
  // No member yet: the first one of the object.
  JsonReader reader(text, params::kMaxStateNesting);
  reader.next_kind();
  const std::size_t open = reader.position() + 1;
  const std::size_t next = text.find_first_not_of(" \t\r\n", open);
  // The comma is needed only when another member follows: {} gets none, {"a":1} gets one.
  const bool empty = next != std::string_view::npos && text[next] == '}';
  return std::string(text.substr(0, open)) + "\"preset\":" + info_json(info) + (empty ? "" : ",") +
         std::string(text.substr(open));
}

std::string iso_time(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor rounds towards the past, also before 1970: half a second before the epoch gives
  // 1969-12-31T23:59:59Z.
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss clock(seconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<std::int64_t> seconds_since_epoch(std::string_view text) {
  using namespace std::chrono;
  // YYYY-MM-DDTHH:MM:SSZ, as iso_time writes it.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A 'd' in the form asks for a digit, and other characters must match exactly, so number()
    // below meets digits only.
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  const auto number = [text](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const year_month_day date{year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                            day(static_cast<unsigned>(number(8, 2)))};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // date.ok() refuses days such as 2023-02-29. Second 60 is let through for leap seconds and
  // counts as the first second of the next minute.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // 1970-01-02T00:00:01Z gives 86400 + 1 = 86401.
  const auto time = sys_days(date) + hours(hour) + minutes(minute) + std::chrono::seconds(second);
  return time.time_since_epoch().count();
}

}  // namespace zelvo::instrument
