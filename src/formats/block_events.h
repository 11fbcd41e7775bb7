#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "params/note_event.h"

namespace zelvo::formats {

// The events of one block, gathered from a host's lists into buffers reserved up
// front, so that the audio thread never allocates. Note events past the capacity
// are dropped; parameter events past it keep their last value per parameter
// (up to kLateCapacity parameters), which applies after the block.
class BlockEvents {
 public:
  static constexpr std::size_t kDefaultCapacity = 8192;
  static constexpr std::size_t kLateCapacity = 256;

  explicit BlockEvents(std::size_t capacity = kDefaultCapacity);

  void clear() {
    events_.clear();
    late_.clear();
    next_ = 0;
    tempo_.reset();
  }
  // False, with the event dropped or kept only as a late value, when the buffer is full.
  bool push(const params::NoteEvent& event);
  std::size_t size() const { return events_.size(); }
  std::size_t capacity() const { return capacity_; }
  // The host's tempo for the block (bpm): the last one it gave, in its transport
  // for the block or in a transport event within it.
  void set_tempo(double bpm) { tempo_ = bpm; }
  std::optional<double> tempo() const { return tempo_; }

  // Orders the events by offset, keeping the host's order among equal offsets.
  // Note events at or beyond `frames` are dropped; parameter events there, and
  // the late ones, move to offset `frames`: the engine applies them after the block.
  std::span<const params::NoteEvent> finish(std::size_t frames);
  // After finish, for a block played in pieces: the events of the piece of
  // `length` frames from `first` on (the last piece also takes those at the end),
  // their offsets made relative to the piece. Pieces come in order.
  std::span<const params::NoteEvent> next_piece(std::size_t first, std::size_t length, bool last);

 private:
  void keep_late(const params::NoteEvent& event);
  void sort_by_offset();

  std::size_t capacity_;
  std::vector<params::NoteEvent> events_;   // reserved for capacity_ + kLateCapacity
  std::vector<params::NoteEvent> late_;     // one per parameter and kind
  std::vector<params::NoteEvent> scratch_;  // merge buffer, as large as events_
  std::size_t next_ = 0;                    // the first event of the next piece
  std::optional<double> tempo_;
};

}  // namespace zelvo::formats
