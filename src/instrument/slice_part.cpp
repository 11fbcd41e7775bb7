/*
 * Turns a sample's slice markers into a playable part: slice_part lays the slices end to end as
 * notes measured in beats, and slice_part_midi writes such notes as the bytes of a Standard MIDI
 * File. Markers are fractions of the sample's length, and each slice runs to the next marker or to
 * the sample's end. slice_key and slice_frames give the key and the frame bounds of a single slice
 * by the same marker rules.
 */
#include "instrument/slice_part.h"

#include <algorithm>
#include <cmath>

#include "instrument/tempo_sync.h"

namespace zelvo::instrument {

using sample::SampleData;

namespace {

constexpr std::uint8_t kFirstSliceKey = 48;
// 80 keys, 48 to 127, the top of the MIDI range.
constexpr std::size_t kSliceKeys = 128 - kFirstSliceKey;

// The markers Slice mode plays: an empty list plays the whole sample.
sample::SliceMarkers played_markers(const SampleData& sample) {
  return sample.slices().empty() ? sample::SliceMarkers{0.0f} : sample.slices();
}

// Writes the lowest `bytes` bytes of value, highest first: 500000 in three bytes gives 07 A1 20.
// Higher bits are dropped, so the caller must keep value within the width.
void put_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// MIDI's variable-length number: groups of seven bits, split off lowest first and written in
// reverse, with the top bit set on each but the last. 480 splits into 0x60 and 0x03 and is written
// 83 60. Zero still gives one byte, and five groups hold any 32-bit value.
void put_variable_length(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

std::uint32_t ticks_of(double beats) {
  // Clamped before the cast, because converting a double outside the target's range is undefined.
  const double ticks = std::round(beats * kSlicePartTicksPerQuarter);
  // Beyond a 32-bit tick count no part of 60 seconds at a sane tempo goes.
  return static_cast<std::uint32_t>(std::clamp(ticks, 0.0, 4294967295.0));
}

struct TrackEvent {
  std::uint32_t tick;
  bool on;
  std::uint8_t key;
};

}  // namespace

// Wraps after 80 slices: index 79 gets key 127 and index 80 gets 48 again.
std::uint8_t slice_key(std::size_t index) {
  return static_cast<std::uint8_t>(kFirstSliceKey + index % kSliceKeys);
}

// With markers 0 and 0.25 in 1000 frames, slice 0 is 0 to 250 and slice 1 is 250 to 1000. An index
// past the last marker gives the frame count twice, an empty slice.
SliceFrames slice_frames(const SampleData& sample, std::size_t index) {
  const sample::SliceMarkers markers = played_markers(sample);
  const auto frames = static_cast<double>(sample.frame_count());
  const auto at = [&](std::size_t i) {
    return i < markers.size() ? static_cast<std::size_t>(static_cast<double>(markers[i]) * frames)
                              : sample.frame_count();
  };
  return {std::min(at(index), sample.frame_count()), std::min(at(index + 1), sample.frame_count())};
}

std::vector<SliceNote> slice_part(const SampleData& sample, const SamplerParams& params,
                                  double tempo) {
  const sample::SliceMarkers markers = played_markers(sample);
  // A sample without a rate counts as zero seconds long, which avoids dividing by zero.
  const double seconds = sample.sample_rate() > 0.0f ? static_cast<double>(sample.frame_count()) /
                                                           static_cast<double>(sample.sample_rate())
                                                     : 0.0;
  // Beats per second of the sample: synced, the stretch plays it at its speed.
  const std::optional<float> speed =
      sync_speed(params, sample.frame_count(), sample.sample_rate(), tempo);
  // Two seconds at tempo 120 last 4 beats; at a stretch speed of 0.5 they last 8.
  const double beats_per_second = tempo / 60.0 / (speed ? static_cast<double>(*speed) : 1.0);
  std::vector<SliceNote> notes;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const double start = static_cast<double>(markers[i]) * seconds * beats_per_second;
    const double next = i + 1 < markers.size() ? static_cast<double>(markers[i + 1]) : 1.0;
    notes.push_back({slice_key(i), start, next * seconds * beats_per_second - start});
  }
  return notes;
}

std::vector<std::uint8_t> slice_part_midi(const std::vector<SliceNote>& notes, double tempo) {
  std::vector<TrackEvent> events;
  for (const SliceNote& note : notes) {
    const std::uint32_t on = ticks_of(note.start_beats);
    events.push_back({on, true, note.key});
    // The end is rounded as a position, not as a length, so rounding errors don't add up from
    // slice to slice. It comes at least one tick after the start; otherwise the sort below would
    // put a very short note's end before its start.
    events.push_back(
        {std::max(on + 1, ticks_of(note.start_beats + note.length_beats)), false, note.key});
  }
  // In time; at one tick the notes that end go first.
  std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
  });

  std::vector<std::uint8_t> track;
  // Microseconds per quarter note, 500000 at tempo 120, limited to what the three bytes below can
  // hold.
  const auto micros =
      static_cast<std::uint32_t>(std::clamp(std::round(60e6 / tempo), 1.0, 16777215.0));
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  put_big_endian(track, micros, 3);
  std::uint32_t now = 0;
  for (const TrackEvent& event : events) {
    // Events store the time since the previous one; the sort above keeps this unsigned difference
    // from wrapping.
    put_variable_length(track, event.tick - now);
    now = event.tick;
    track.push_back(event.on ? 0x90 : 0x80);
    track.push_back(event.key);
    track.push_back(event.on ? kSlicePartVelocity : 0);
  }
  // End of track, at the same tick as the last event.
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
  put_big_endian(file, 6, 4);
  put_big_endian(file, 0, 2);  // format 0
  put_big_endian(file, 1, 2);  // one track
  put_big_endian(file, kSlicePartTicksPerQuarter, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  // The chunk's length precedes its data, which is why the track is built in its own buffer first.
  put_big_endian(file, static_cast<std::uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace zelvo::instrument
