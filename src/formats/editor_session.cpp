/*
 * Drives one editor window for a host that counts in physical pixels, while the window host and
 * the editor count in logical ones. Sizes from the host are turned into whole logical pixels, held
 * within limits and scaled back, so the host learns what was really applied. Opening and ticking
 * catch standard exceptions and answer them by closing the window.
 */
#include "formats/editor_session.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "base/window_limits.h"

namespace zelvo::formats {

using editor_host::EditorHost;
using params::EditorSize;

namespace {

// Rounds to the nearest pixel and never gives 0. The upper bound keeps the cast within 32 bits.
std::uint32_t scaled(std::uint32_t side, double factor) {
  const double value = std::round(static_cast<double>(side) * factor);
  return static_cast<std::uint32_t>(std::clamp(value, 1.0, 4294967295.0));
}

// The maximum wins when it is below the minimum: least 500 and most 400 give 400. std::clamp
// itself requires ordered bounds.
std::uint32_t within(std::uint32_t side, std::uint32_t least, std::uint32_t most) {
  return std::clamp(side, std::min(least, most), most);
}

}  // namespace

// The lambda holds this session's address, so the session must stay where it is. Without a
// callback every resize request is refused.
EditorSession::EditorSession(InstanceCore& core, ResizeCallback request_resize)
    : core_(core),
      request_resize_(std::move(request_resize)),
      host_(core.editor(), core.gestures(), [this](EditorSize::Size size) {
        return request_resize_ && request_resize_(physical(size));
      }) {}

bool EditorSession::open(std::uintptr_t parent) {
  try {
    if (host_.open(parent, host_.scale())) return true;
  } catch (const std::exception&) {
  }
  // Reached by a refusal and by an exception alike, to clear whatever was opened halfway.
  close();
  return false;
}

void EditorSession::close() { host_.close(); }

bool EditorSession::is_open() const { return host_.is_open(); }

bool EditorSession::set_scale(double scale) {
  // NaN fails both comparisons.
  if (!(scale >= EditorHost::kMinScale && scale <= EditorHost::kMaxScale)) return false;
  host_.set_scale(static_cast<float>(scale));
  return true;
}

float EditorSession::scale() const { return host_.scale(); }

EditorSize::Size EditorSession::physical(EditorSize::Size logical) const {
  const double factor = host_.pixel_scale();
  return {scaled(logical.width, factor), scaled(logical.height, factor)};
}

EditorSize::Size EditorSession::logical(EditorSize::Size physical) const {
  const double factor = 1.0 / host_.pixel_scale();
  return {scaled(physical.width, factor), scaled(physical.height, factor)};
}

EditorSize::Size EditorSession::size() const { return physical(host_.size()); }

EditorSize::Size EditorSession::adjusted(EditorSize::Size size) const {
  return physical(kept_logical(size));
}

EditorSize::Size EditorSession::kept_logical(EditorSize::Size physical_size) const {
  // Sizes go in whole logical pixels, which are what the editor records.
  const EditorSize::Size wanted = logical(physical_size);
  const EditorSize::Size least = host_.min_size();
  // Rounded down so that scaling back cannot pass the limit: with a limit of 1000 and a scale of
  // 1.5, 666 becomes 999, but 667 would become 1001.
  const auto most = static_cast<std::uint32_t>(
      std::floor(double{base::kLargestWindowSide} / host_.pixel_scale()));
  return {within(wanted.width, least.width, most), within(wanted.height, least.height, most)};
}

// The window is resized even when the answer is false. At a scale of 1.5, a width of 601 becomes
// 401 logical pixels, which is 602 physical.
bool EditorSession::set_size(EditorSize::Size size) {
  const EditorSize::Size kept = kept_logical(size);
  host_.set_size(kept);
  const EditorSize::Size applied = physical(kept);
  return applied.width == size.width && applied.height == size.height;
}

void EditorSession::set_visible(bool visible) { host_.set_visible(visible); }

void EditorSession::tick() {
  try {
    if (host_.is_open()) host_.tick();
    // Runs with the window closed too, as the plug-in's main-thread work does not depend on it.
    core_.plugin().on_main_thread();
  } catch (const std::exception&) {
    // A frame that fails would fail again on every tick: the window goes.
    close();
  }
}

int EditorSession::connection_fd() const { return host_.connection_fd(); }

}  // namespace zelvo::formats
