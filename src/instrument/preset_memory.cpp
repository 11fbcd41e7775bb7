/*
 * Remembers the last loaded preset and a copy of the parameter values it left. Both remember
 * functions take the snapshot before they store the new marker in loaded_, and shown() reads the
 * marker first, then compares the copy with the current values. Only the user's preset name is
 * kept under the mutex.
 */
#include "instrument/preset_memory.h"

#include <utility>

#include "instrument/presets.h"

namespace zelvo::instrument {

// The array gets its size once, here, so later snapshots only overwrite it.
PresetMemory::PresetMemory(const SamplerParams& params)
    : values_(std::make_unique<std::atomic<float>[]>(params.all().size())),
      count_(params.all().size()) {}

void PresetMemory::snapshot(const SamplerParams& params) {
  for (std::size_t i = 0; i < count_; ++i) {
    values_[i].store(params.all()[i]->unmodulated_plain(), std::memory_order_relaxed);
  }
}

void PresetMemory::remember_factory(std::size_t index, const SamplerParams& params) {
  snapshot(params);
  loaded_.store(static_cast<int>(index));
}

void PresetMemory::remember_user(std::string name, const SamplerParams& params) {
  {
    std::lock_guard lock(user_mutex_);
    user_name_ = std::move(name);
  }
  snapshot(params);
  loaded_.store(kUser);
}

void PresetMemory::rename_user(const std::string& old_name, std::string new_name) {
  std::lock_guard lock(user_mutex_);
  // A rename of a preset other than the one shown changes nothing.
  if (loaded_.load() == kUser && user_name_ == old_name) user_name_ = std::move(new_name);
}

std::optional<PresetMemory::Shown> PresetMemory::shown(const SamplerParams& params) const {
  const int loaded = loaded_.load();
  if (loaded == kNone) return std::nullopt;
  Shown shown;
  if (loaded == kUser) {
    std::lock_guard lock(user_mutex_);
    shown.name = user_name_;
  } else if (static_cast<std::size_t>(loaded) < kPresetCount) {
    shown.name = kPresetLabels[static_cast<std::size_t>(loaded)];
  }
  // Stops at the first difference, compared exactly with no tolerance.
  for (std::size_t i = 0; i < count_ && !shown.changed; ++i) {
    shown.changed =
        params.all()[i]->unmodulated_plain() != values_[i].load(std::memory_order_relaxed);
  }
  return shown;
}

}  // namespace zelvo::instrument
