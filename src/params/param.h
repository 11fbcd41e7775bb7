#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::params {

enum class ParamKind { Float, Bool, Enum };

// The host's 32-bit identifier of a parameter: a 31-multiplier hash of the ID's
// bytes with the top bit cleared. Stored by hosts with automation.
std::uint32_t param_numeric_id(std::string_view id);

// One automatable parameter. The description is fixed at construction; the value
// is a set of lock-free atomics that any thread may read and the host's threads
// and the editor write. Plain values of bools are 0/1 and of enums the index.
class Param {
 public:
  Param(std::string id, std::string name, std::string unit, ParamKind kind, float default_plain);
  virtual ~Param() = default;
  Param(const Param&) = delete;
  Param& operator=(const Param&) = delete;

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  const std::string& unit() const { return unit_; }
  ParamKind kind() const { return kind_; }
  std::uint32_t numeric_id() const { return numeric_id_; }
  float default_plain() const { return default_plain_; }
  float default_normalized() const { return plain_to_normalized(default_plain_); }

  virtual float min_plain() const = 0;
  virtual float max_plain() const = 0;
  // Number of steps between min and max: 0 for continuous values.
  virtual int step_count() const = 0;
  // Clamps into the range and, for stepped kinds, onto a step. NaN gives the default.
  virtual float clamp_plain(float plain) const = 0;
  virtual float plain_to_normalized(float plain) const = 0;
  virtual float normalized_to_plain(float normalized) const = 0;
  virtual std::string plain_to_text(float plain, bool with_unit) const = 0;
  // Reads typed text back to a plain value inside the range; nothing when unreadable.
  virtual std::optional<float> text_to_plain(std::string_view text) const = 0;

  // Current value, including host modulation.
  float plain() const { return plain_.load(std::memory_order_relaxed); }
  float normalized() const { return normalized_.load(std::memory_order_relaxed); }
  // Value before host modulation, the one that is saved.
  float unmodulated_plain() const { return unmodulated_plain_.load(std::memory_order_relaxed); }
  float unmodulated_normalized() const {
    return unmodulated_normalized_.load(std::memory_order_relaxed);
  }
  float modulation_offset() const { return modulation_offset_.load(std::memory_order_relaxed); }

  // Writers. A NaN value changes nothing.
  void set_plain(float plain);
  void set_normalized(float normalized);
  // Host modulation, as an offset in normalized units added to the unmodulated value.
  void set_modulation_offset(float normalized_offset);

 private:
  void store_unmodulated(float plain, float normalized);
  void update_modulated();

  std::string id_;
  std::string name_;
  std::string unit_;
  ParamKind kind_;
  std::uint32_t numeric_id_;
  float default_plain_;

  std::atomic<float> plain_{0.0f};
  std::atomic<float> normalized_{0.0f};
  std::atomic<float> unmodulated_plain_{0.0f};
  std::atomic<float> unmodulated_normalized_{0.0f};
  std::atomic<float> modulation_offset_{0.0f};
  static_assert(std::atomic<float>::is_always_lock_free);

 protected:
  // Derived constructors call this once their range is set up.
  void init_value() { set_plain(default_plain_); }
};

}  // namespace zelvo::params
