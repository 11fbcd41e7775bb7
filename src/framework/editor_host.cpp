/*
 * Answers a host's questions about an editor window's size, scale and state. Sizes pass through
 * adjusted() on their way into the editor's own size object, which size() reads back, so no second
 * copy is kept here.
 */
#include "framework/editor_host.h"

#include <algorithm>
#include <cmath>

namespace fw {

// The window itself comes with the platform's window code; until then nothing opens.
struct EditorHost::Window {};

EditorHost::EditorHost(Editor& editor, ParamGestures& gestures, ResizeRequest request_resize)
    : editor_(editor), gestures_(gestures), request_resize_(std::move(request_resize)) {}

EditorHost::~EditorHost() { close(); }

bool EditorHost::open(std::uintptr_t, float scale) {
  set_scale(scale);
  return false;
}

void EditorHost::close() { window_.reset(); }

bool EditorHost::is_open() const { return window_ != nullptr; }

EditorSize::Size EditorHost::min_size() const { return editor_.min_size(); }

EditorSize::Size EditorHost::adjusted(EditorSize::Size size) const {
  const EditorSize::Size least = min_size();
  // Each side is raised on its own: with a minimum of 400 by 300, 200 by 500 becomes 400 by 500.
  return {std::max(size.width, least.width), std::max(size.height, least.height)};
}

void EditorHost::set_size(EditorSize::Size size) {
  const EditorSize::Size kept = adjusted(size);
  editor_.size().set(kept.width, kept.height);
}

EditorSize::Size EditorHost::size() const { return editor_.size().get(); }

void EditorHost::set_scale(float scale) {
  // NaN, infinities, zero and negatives leave the earlier scale; 8 becomes 4.
  if (std::isfinite(scale) && scale > 0.0f) scale_ = std::clamp(scale, 0.5f, 4.0f);
}

float EditorHost::scale() const { return scale_; }

void EditorHost::set_visible(bool visible) { visible_ = visible; }

void EditorHost::tick() {}

int EditorHost::connection_fd() const { return -1; }

}  // namespace fw
