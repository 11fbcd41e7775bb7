// Arbitrary bytes into the MIDI file reader: it must answer with events or an
// error, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zelvo/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto result = zelvo::cli::parse_midi(std::span<const std::uint8_t>(data, size));
  if (const auto* song = std::get_if<zelvo::cli::MidiSong>(&result)) {
    // A tempo is a positive number of beats per minute.
    if (song->tempo && !(*song->tempo > 0.0)) __builtin_trap();
    // Every kept event is a real instrument event with a usable time and value.
    for (const auto& timed : song->events) {
      if (!(timed.seconds >= 0.0) || timed.event.note > 127 || !(timed.event.value >= 0.0f) ||
          !(timed.event.value <= 1.0f)) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
