/*
 * Turns the text of note, bend and controller options into timed events, and times in seconds into
 * frame numbers. An option's text is split at its colons and every field is checked before
 * anything is appended, so a refused option leaves the caller's vector as it was. The parsers
 * return nullopt on success and the error text on failure. Events are appended in call order, not
 * sorted by time.
 */
#include "render_events.h"

#include <charconv>
#include <cmath>

namespace zelvo::cli {
namespace {

// Empty parts are kept, so "1:" gives "1" and "", and empty text gives one empty part. The parts
// are views into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::optional<double> read_double(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check refuses "1.5s"; it
  // also accepts "inf" and "nan", which isfinite refuses.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> read_time(std::string_view text) {
  const auto seconds = read_double(text);
  if (!seconds || *seconds < 0.0) return std::nullopt;
  return seconds;
}

std::optional<float> read_unit(std::string_view text) {
  const auto value = read_double(text);
  // Checked before narrowing: 1.00000001 is refused here, but as a float it would round to 1.
  if (!value || *value < 0.0 || *value > 1.0) return std::nullopt;
  return static_cast<float>(*value);
}

std::string bad(std::string_view option, std::string_view text, std::string_view expected) {
  return std::string(option) + " expects " + std::string(expected) + ", got '" + std::string(text) +
         "'";
}

std::optional<std::string> parse_timed_value(std::string_view option, std::string_view text,
                                             bool controller, std::vector<TimedEvent>& out) {
  const auto parts = split(text, ':');
  // The count is tested first so that a missing part is never indexed.
  const auto time = parts.size() == 2 ? read_time(parts[0]) : std::nullopt;
  const auto value = parts.size() == 2 ? read_unit(parts[1]) : std::nullopt;
  if (!time || !value) return bad(option, text, "T:V with T >= 0 seconds and V in 0..1");
  out.push_back({*time, controller ? params::NoteEvent::control_change(0, 1, *value)
                                   : params::NoteEvent::pitch_bend(0, *value)});
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_note_option(std::string_view text, std::vector<TimedEvent>& out) {
  const auto parts = split(text, ':');
  constexpr std::string_view kExpected = "N:T:D[:V] with N in 0..127, T, D >= 0 seconds, V in 0..1";
  if (parts.size() != 3 && parts.size() != 4) return bad("--note", text, kExpected);
  int note = -1;
  const auto [end, error] =
      std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), note);
  const auto start = read_time(parts[1]);
  const auto duration = read_time(parts[2]);
  // Without a fourth part the velocity is 1; an empty one, as in "60:0:1:", is refused.
  const auto velocity = parts.size() == 4 ? read_unit(parts[3]) : std::optional<float>(1.0f);
  if (parts[0].empty() || error != std::errc() || end != parts[0].data() + parts[0].size() ||
      note < 0 || note > 127 || !start || !duration || !velocity) {
    return bad("--note", text, kExpected);
  }
  const auto key = static_cast<std::uint8_t>(note);
  out.push_back({*start, params::NoteEvent::note_on(0, key, *velocity)});
  // "60:1.5:0.5" ends at 2.0 seconds.
  out.push_back({*start + *duration, params::NoteEvent::note_off(0, key)});
  return std::nullopt;
}

std::optional<std::string> parse_bend_option(std::string_view text, std::vector<TimedEvent>& out) {
  return parse_timed_value("--bend", text, false, out);
}

std::optional<std::string> parse_cc1_option(std::string_view text, std::vector<TimedEvent>& out) {
  return parse_timed_value("--cc1", text, true, out);
}

std::int64_t frame_at(double seconds, double rate) {
  const double frame = std::round(seconds * rate);
  // Saturate instead of overflowing; such frames lie past any render's end.
  constexpr double kLimit = 9.0e18;
  // The negated test also catches NaN, whose cast to an integer would be undefined.
  if (!(frame < kLimit)) return static_cast<std::int64_t>(kLimit);
  if (!(frame > -kLimit)) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(frame);
}

}  // namespace zelvo::cli
