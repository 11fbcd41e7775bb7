/*
 * Keeps one list entry per begun edit, matched by the parameter's address; attach() must come
 * first, since host_ starts null.
 */
#include "editor/tracked_gestures.h"

#include <algorithm>

namespace zelvo::editor {

void TrackedGestures::begin_edit(params::Param& param) {
  open_.push_back(&param);
  host_->begin_edit(param);
}

void TrackedGestures::set_normalized(params::Param& param, float normalized) {
  host_->set_normalized(param, normalized);
}

void TrackedGestures::end_edit(params::Param& param) {
  const auto open = std::find(open_.begin(), open_.end(), &param);
  if (open == open_.end()) return;
  // Shortening the list here is what lets end_all() finish.
  open_.erase(open);
  host_->end_edit(param);
}

void TrackedGestures::end_all() {
  while (!open_.empty()) end_edit(*open_.back());
}

}  // namespace zelvo::editor
