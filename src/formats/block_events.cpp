#include "formats/block_events.h"

#include <algorithm>

namespace zelvo::formats {

using params::NoteEvent;

BlockEvents::BlockEvents(std::size_t capacity) : capacity_(capacity) {
  events_.reserve(capacity_);
  scratch_.resize(capacity_);
}

bool BlockEvents::push(const NoteEvent& event) {
  if (events_.size() >= capacity_) return false;
  events_.push_back(event);  // within the reserved capacity: no allocation
  return true;
}

std::span<const NoteEvent> BlockEvents::finish(std::size_t frames) {
  std::erase_if(events_, [frames](const NoteEvent& event) { return event.offset >= frames; });
  sort_by_offset();
  return events_;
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
  if (from != events_.data()) std::copy(from, from + count, events_.data());
}

}  // namespace zelvo::formats
