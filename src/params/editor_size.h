#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace zelvo::params {

// The zooms an editor offers for small text, as factors on the host's scale.
inline constexpr std::array<float, 5> kEditorZooms = {1.0f, 1.25f, 1.5f, 1.75f, 2.0f};

// The zoom of kEditorZooms nearest to `zoom` (the first for what is no number).
inline float nearest_editor_zoom(float zoom) {
  if (!(zoom >= kEditorZooms.front())) return kEditorZooms.front();
  float nearest = kEditorZooms.back();
  for (float choice : kEditorZooms) {
    if (std::fabs(choice - zoom) < std::fabs(nearest - zoom)) nearest = choice;
  }
  return nearest;
}

// The editor window's size in logical pixels and its zoom, shared lock-free
// between the state code and the editor. Width and height live in one word so they
// change together. A window is zoom times the host's scale times the size in
// physical pixels.
class EditorSize {
 public:
  EditorSize(std::uint32_t width, std::uint32_t height) : size_(pack(width, height)) {}

  struct Size {
    std::uint32_t width;
    std::uint32_t height;
  };
  Size get() const {
    const std::uint64_t packed = size_.load();
    return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
  }
  void set(std::uint32_t width, std::uint32_t height) { size_.store(pack(width, height)); }

  // One of kEditorZooms.
  float zoom() const { return zoom_.load(); }
  void set_zoom(float zoom) { zoom_.store(nearest_editor_zoom(zoom)); }

  // A resize the editor has asked the host for and not yet seen done (0 = none).
  std::atomic<std::uint64_t> pending_request{0};
  std::atomic<bool> open{false};

  static std::uint64_t pack(std::uint32_t width, std::uint32_t height) {
    return (static_cast<std::uint64_t>(width) << 32) | height;
  }

 private:
  std::atomic<std::uint64_t> size_;
  std::atomic<float> zoom_{1.0f};
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  static_assert(std::atomic<float>::is_always_lock_free);
};

}  // namespace zelvo::params
