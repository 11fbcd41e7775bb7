#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "render_events.h"

namespace zelvo::cli {

// Larger files are refused before they are read.
inline constexpr std::size_t kMaxMidiFileBytes = 16 * 1024 * 1024;

// One line of text naming what is wrong with the file.
struct MidiError {
  std::string message;
};

// The events the instrument uses (note-on, note-off, pitch bend, controller 1), in
// file order: track by track, each track in its own order, each at its time in
// seconds through the file's tempo map. Every other event is dropped. `tempo` is
// the file's first tempo in beats per minute (of several at its time, the one in
// force), when it has one.
struct MidiSong {
  std::vector<TimedEvent> events;
  std::optional<double> tempo;
};
using MidiResult = std::variant<MidiSong, MidiError>;

// A Standard MIDI File of format 0 or 1, held in memory.
MidiResult parse_midi(std::span<const std::uint8_t> bytes);

// Reads the file (at most kMaxMidiFileBytes) and parses it.
MidiResult read_midi_file(const std::filesystem::path& path);

}  // namespace zelvo::cli
