#include "dsp/converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/clamp.h"

namespace zelvo {
namespace {

constexpr int kMinTableBits = 3;  // the quantiser never uses fewer
constexpr int kMaxTableBits = 12;  // the largest cap of a profile with drive

// drive(k / q) for every quantiser step k of every integral bit depth of each
// profile with drive, computed once when the library loads with the very
// functions the voice would use, so a lookup gives the same value.
class DriveTables {
 public:
  DriveTables() {
    for (DacProfile profile : {DacProfile::Amiga500, DacProfile::Sp1200, DacProfile::Mpc60}) {
      const DacProfileConstants constants = dac_profile_constants(profile);
      for (int bits = kMinTableBits; bits <= kMaxTableBits; ++bits) {
        if (static_cast<float>(bits) > constants.bit_cap) continue;
        ConverterSetup c;
        c.quantise = true;
        c.q = std::exp2(static_cast<float>(bits) - 1.0f);
        c.drive = true;
        c.drive_amount = constants.drive;
        c.drive_norm = fast::tanh(constants.drive);
        c.q_lanes = splat(c.q);
        c.drive_lanes = splat(c.drive_amount);
        c.norm_lanes = splat(c.drive_norm);
        const int q = static_cast<int>(c.q);
        std::vector<float>& table = tables_[index(profile)][static_cast<std::size_t>(bits)];
        table.resize(static_cast<std::size_t>(2 * q + 1));
        for (int k = -q; k <= q; ++k) {
          const F32x2 held = splat(static_cast<float>(k)) / c.q_lanes;
          table[static_cast<std::size_t>(k + q)] = left_of(apply_drive(held, c));
        }
      }
    }
  }

  // The entry of step 0, or null.
  const float* find(DacProfile profile, int bits) const {
    if (bits < kMinTableBits || bits > kMaxTableBits || index(profile) >= tables_.size()) {
      return nullptr;
    }
    const std::vector<float>& table = tables_[index(profile)][static_cast<std::size_t>(bits)];
    return table.empty() ? nullptr : table.data() + table.size() / 2;
  }

 private:
  static std::size_t index(DacProfile profile) { return static_cast<std::size_t>(profile); }
  std::array<std::array<std::vector<float>, kMaxTableBits + 1>, 3> tables_;
};

const DriveTables kDriveTables;

}  // namespace

DacProfileConstants dac_profile_constants(DacProfile profile) {
  constexpr float kNoCap = std::numeric_limits<float>::infinity();
  switch (profile) {
    case DacProfile::Amiga500:
      return {8.0f, 22050.0f, false, 1.15f, true};
    case DacProfile::Sp1200:
      return {12.0f, 26040.0f, false, 1.35f, false};
    case DacProfile::Mpc60:
      return {12.0f, 40000.0f, true, 1.25f, false};
    case DacProfile::Clean:
    default:
      return {kNoCap, kNoCap, true, 1.0f, false};
  }
}

ConverterSetup converter_setup(const VoiceContext& context) {
  const DacProfileConstants profile = dac_profile_constants(context.dac);
  const float bits = std::min(context.bits, profile.bit_cap);
  const float rate = std::min(context.rate, profile.rate_cap);
  const float sr = context.sample_rate;

  ConverterSetup c;
  c.interpolate = profile.interpolate;
  c.quantise = bits < 23.5f;
  const float word = std::max(bits, 3.0f);
  if (c.quantise) c.q = std::exp2(word - 1.0f);
  // Only a clean converter at full rate skips the hold.
  c.hold = !(context.dac == DacProfile::Clean && rate >= 44000.0f);
  if (c.hold) c.hold_step = clamp_nan_low(clamp_nan_low(rate, 2000.0f, sr) / sr, 0.01f, 1.0f);
  c.drive = profile.drive > 1.01f;
  c.drive_amount = profile.drive;
  c.drive_norm = fast::tanh(profile.drive);
  c.led = profile.led_forced || context.led;
  c.led_coefficient = context.led_coefficient;
  c.q_lanes = splat(c.q);
  c.drive_lanes = splat(c.drive_amount);
  c.norm_lanes = splat(c.drive_norm);
  c.led_lanes = splat(c.led_coefficient);
  if (c.drive && c.quantise && std::floor(word) == word) {
    c.drive_table = kDriveTables.find(context.dac, static_cast<int>(word));
  }
  return c;
}

}  // namespace zelvo
