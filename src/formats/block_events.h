#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "params/note_event.h"

namespace zelvo::formats {

// The note events of one block, gathered from a host's lists into buffers reserved
// up front, so that the audio thread never allocates. Events past the capacity
// are dropped.
class BlockEvents {
 public:
  static constexpr std::size_t kDefaultCapacity = 8192;

  explicit BlockEvents(std::size_t capacity = kDefaultCapacity);

  void clear() {
    events_.clear();
    tempo_.reset();
  }
  // False, with the event dropped, when the buffer is full.
  bool push(const params::NoteEvent& event);
  std::size_t size() const { return events_.size(); }
  std::size_t capacity() const { return capacity_; }
  // The host's tempo for the block (bpm): the last one it gave, in its transport
  // for the block or in a transport event within it.
  void set_tempo(double bpm) { tempo_ = bpm; }
  std::optional<double> tempo() const { return tempo_; }

  // Drops the events at or beyond `frames` and orders the rest by offset, keeping
  // the host's order among equal offsets.
  std::span<const params::NoteEvent> finish(std::size_t frames);

 private:
  void sort_by_offset();

  std::size_t capacity_;
  std::vector<params::NoteEvent> events_;
  std::vector<params::NoteEvent> scratch_;  // merge buffer, as large as events_
  std::optional<double> tempo_;
};

}  // namespace zelvo::formats
