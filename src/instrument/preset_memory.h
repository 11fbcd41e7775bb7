#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "instrument/sampler_params.h"

namespace zelvo::instrument {

// Which preset was loaded last, by the editor or by a host, and the values it
// left, so that the editor can show its name and mark it once a parameter has
// changed since. Remembering a factory preset takes no lock and allocates
// nothing: a host's program change does it on the audio thread.
class PresetMemory {
 public:
  explicit PresetMemory(const SamplerParams& params);

  void remember_factory(std::size_t index, const SamplerParams& params);
  void remember_user(std::string name, const SamplerParams& params);
  // The user's preset shown has been renamed.
  void rename_user(const std::string& old_name, std::string new_name);

  struct Shown {
    std::string name;
    bool changed = false;  // a parameter differs from what the preset left
  };
  // Nothing before the first preset.
  std::optional<Shown> shown(const SamplerParams& params) const;

 private:
  static constexpr int kNone = -1;
  static constexpr int kUser = -2;

  void snapshot(const SamplerParams& params);

  std::atomic<int> loaded_{kNone};                // a factory preset's index, kUser or kNone
  std::unique_ptr<std::atomic<float>[]> values_;  // what the preset left, by parameter
  std::size_t count_;
  mutable std::mutex user_mutex_;  // the main and GUI threads only
  std::string user_name_;
};

}  // namespace zelvo::instrument
