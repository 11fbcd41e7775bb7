#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instrument/sampler_params.h"
#include "sample/sample_data.h"

namespace zelvo::instrument {

// MIDI files of the slices: 480 ticks a quarter note, notes at velocity 100.
inline constexpr std::uint32_t kSlicePartTicksPerQuarter = 480;
inline constexpr std::uint8_t kSlicePartVelocity = 100;

// One note of a sliced sample's part, in quarter notes from the part's start.
struct SliceNote {
  std::uint8_t key;
  double start_beats;
  double length_beats;
  friend bool operator==(const SliceNote&, const SliceNote&) = default;
};

// The key that plays slice `index` in Slice mode: 48 upwards, wrapping round
// within 48..127 as Slice mode does.
std::uint8_t slice_key(std::size_t index);

// The notes that replay `sample` in Slice mode at `tempo` (bpm): one per slice at
// its place in the sample, on the key that plays it, lasting to the next slice (the
// last to the sample's end). With `sync` on, the places are those of the synced
// stretch, so that the region lasts its beats. A sample without slices gives one
// note, of the whole sample.
std::vector<SliceNote> slice_part(const sample::SampleData& sample, const SamplerParams& params,
                                  double tempo);

// The frames [first, end) of slice `index`, as Slice mode plays them.
struct SliceFrames {
  std::size_t first;
  std::size_t end;
};
SliceFrames slice_frames(const sample::SampleData& sample, std::size_t index);

// A Standard MIDI File of the part: format 0, one track with the tempo and the
// notes, kSlicePartTicksPerQuarter ticks a quarter note.
std::vector<std::uint8_t> slice_part_midi(const std::vector<SliceNote>& notes, double tempo);

}  // namespace zelvo::instrument
