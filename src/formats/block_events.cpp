/*
 * Collects a block's events in fixed buffers, puts them in time order and hands them out whole or
 * in pieces. The calls run clear(), push() for each event, finish(), then next_piece() from the
 * front if the block is split. The spans point into events_, so they hold only until it is next
 * changed. next_piece() rewrites offsets in place, which is why an event is handed out once.
 */
#include "formats/block_events.h"

#include <algorithm>

namespace zelvo::formats {

using params::NoteEvent;

BlockEvents::BlockEvents(std::size_t capacity) : capacity_(capacity) {
  events_.reserve(capacity_ + kLateCapacity);
  late_.reserve(kLateCapacity);
  scratch_.resize(capacity_ + kLateCapacity);
}

bool BlockEvents::push(const NoteEvent& event) {
  if (events_.size() >= capacity_) {
    if (event.is_param()) keep_late(event);
    return false;
  }
  events_.push_back(event);  // within the reserved capacity: no allocation
  return true;
}

void BlockEvents::keep_late(const NoteEvent& event) {
  // A value and a modulation of one parameter are kept apart, since neither replaces the other.
  const bool modulation = event.kind == NoteEvent::Kind::ParamModulation;
  for (NoteEvent& kept : late_) {
    if (kept.param == event.param &&
        (kept.kind == NoteEvent::Kind::ParamModulation) == modulation) {
      kept = event;
      return;
    }
  }
  if (late_.size() < kLateCapacity) late_.push_back(event);
}

std::span<const NoteEvent> BlockEvents::finish(std::size_t frames) {
  const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(frames, UINT32_MAX));
  std::erase_if(events_,
                [frames](const NoteEvent& e) { return !e.is_param() && e.offset >= frames; });
  for (NoteEvent& e : events_) e.offset = std::min(e.offset, end);
  // Appended last and sorted stably, the late values come after parameter events already moved to
  // `end`, so the newest one is applied last.
  for (NoteEvent e : late_) {
    e.offset = end;
    events_.push_back(e);  // within the reserved capacity
  }
  late_.clear();
  sort_by_offset();
  next_ = 0;
  return events_;
}

std::span<const NoteEvent> BlockEvents::next_piece(std::size_t first, std::size_t length,
                                                   bool last) {
  const std::size_t from = next_;
  // With first 64 and length 32, an event at 70 goes out as 6, while one at 96 waits for the next
  // piece.
  while (next_ < events_.size() && (last || events_[next_].offset < first + length)) {
    events_[next_].offset -= static_cast<std::uint32_t>(first);
    ++next_;
  }
  return std::span<const NoteEvent>(events_).subspan(from, next_ - from);
}

void BlockEvents::sort_by_offset() {
  const auto earlier = [](const NoteEvent& a, const NoteEvent& b) { return a.offset < b.offset; };
  if (std::is_sorted(events_.begin(), events_.end(), earlier)) return;
  // Bottom-up merge sort through the reserved scratch buffer: stable, and unlike
  // std::stable_sort it never asks for a temporary buffer.
  const std::size_t count = events_.size();
  NoteEvent* from = events_.data();
  NoteEvent* to = scratch_.data();
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t left = 0; left < count; left += 2 * width) {
      const std::size_t middle = std::min(left + width, count);
      const std::size_t right = std::min(left + 2 * width, count);
      std::merge(from + left, from + middle, from + middle, from + right, to + left, earlier);
    }
    std::swap(from, to);
  }
  // An odd number of passes leaves the result in scratch_: five events take widths 1, 2 and 4 and
  // need the copy, three take 1 and 2 and do not.
  if (from != events_.data()) std::copy(from, from + count, events_.data());
}

}  // namespace zelvo::formats
