#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/note_event.h"

namespace zelvo::cli {

// An event of the render, at an absolute time. Its block offset is filled in
// when the blocks are cut.
struct TimedEvent {
  double seconds = 0.0;
  params::NoteEvent event;
};

// `--note N:T:D[:V]`: a note-on at T and its note-off at T+D, appended in that order.
std::optional<std::string> parse_note_option(std::string_view text, std::vector<TimedEvent>& out);
// `--bend T:V` and `--cc1 T:V`.
std::optional<std::string> parse_bend_option(std::string_view text, std::vector<TimedEvent>& out);
std::optional<std::string> parse_cc1_option(std::string_view text, std::vector<TimedEvent>& out);

// frame = round(seconds x rate), halves away from zero.
std::int64_t frame_at(double seconds, double rate);

}  // namespace zelvo::cli
