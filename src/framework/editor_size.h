#pragma once

#include <atomic>
#include <cstdint>

namespace fw {

// The editor window's size in logical pixels, shared lock-free between the state
// code and the editor. Width and height live in one word so they change together.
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

  // A resize the editor has asked the host for and not yet seen done (0 = none).
  std::atomic<std::uint64_t> pending_request{0};
  std::atomic<bool> open{false};

  static std::uint64_t pack(std::uint32_t width, std::uint32_t height) {
    return (static_cast<std::uint64_t>(width) << 32) | height;
  }

 private:
  std::atomic<std::uint64_t> size_;
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};

}  // namespace fw
