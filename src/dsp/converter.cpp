#include "dsp/converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/clamp.h"

namespace zelvo::dsp {
namespace {

constexpr int kMinTableBits = 3;   // the quantiser never uses fewer
constexpr int kMaxTableBits = 12;  // the largest cap of a profile with drive
constexpr std::size_t kProfiles = 4;

DacProfileConstants constants_of(DacProfile profile) {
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

// 2^(word - 1), the quantiser's steps per unit; exact powers of two for whole
// word lengths without the library call.
float steps_per_unit(float word) {
  if (word >= 1.0f && word <= 100.0f && std::floor(word) == word) {
    const auto exponent = static_cast<std::uint32_t>(static_cast<int>(word) - 1 + 127);
    return std::bit_cast<float>(exponent << 23);
  }
  return std::exp2(word - 1.0f);
}

// What the profiles with drive need and the per-run setup should not compute
// again: tanh of the drive, and drive(k / q) for every quantiser step k of every
// whole bit depth, made once when the library loads with the very functions the
// voice would use, so a lookup gives the same value.
class ProfileData {
 public:
  ProfileData() {
    for (std::size_t p = 0; p < kProfiles; ++p) {
      const auto profile = static_cast<DacProfile>(p);
      const DacProfileConstants constants = constants_of(profile);
      drive_norm_[p] = fast::tanh(constants.drive);
      if (!(constants.drive > 1.01f)) continue;
      for (int bits = kMinTableBits; bits <= kMaxTableBits; ++bits) {
        if (static_cast<float>(bits) > constants.bit_cap) continue;
        ConverterSetup c;
        c.quantise = true;
        c.q = steps_per_unit(static_cast<float>(bits));
        c.drive = true;
        c.q_lanes = splat(c.q);
        c.drive_lanes = splat(constants.drive);
        c.norm_lanes = splat(drive_norm_[p]);
        const int q = static_cast<int>(c.q);
        std::vector<float>& table = tables_[p][static_cast<std::size_t>(bits)];
        table.resize(static_cast<std::size_t>(2 * q + 1));
        for (int k = -q; k <= q; ++k) {
          const F32x2 held = splat(static_cast<float>(k)) / c.q_lanes;
          table[static_cast<std::size_t>(k + q)] = left_of(apply_drive(held, c));
        }
      }
    }
  }

  float drive_norm(DacProfile profile) const { return drive_norm_[index(profile)]; }

  // The entry of step 0, or null.
  const float* table(DacProfile profile, int bits) const {
    if (bits < kMinTableBits || bits > kMaxTableBits) return nullptr;
    const std::vector<float>& t = tables_[index(profile)][static_cast<std::size_t>(bits)];
    return t.empty() ? nullptr : t.data() + t.size() / 2;
  }

 private:
  static std::size_t index(DacProfile profile) {
    const auto i = static_cast<std::size_t>(profile);
    return i < kProfiles ? i : kProfiles - 1;  // an unknown profile counts as Clean
  }
  std::array<float, kProfiles> drive_norm_{};
  std::array<std::array<std::vector<float>, kMaxTableBits + 1>, kProfiles> tables_;
};

const ProfileData kProfileData;

}  // namespace

DacProfileConstants dac_profile_constants(DacProfile profile) { return constants_of(profile); }

float led_coefficient_for(float engine_rate) {
  constexpr float kTwoPi3300 = 20734.512f;
  return clamp_nan_low(kTwoPi3300 / engine_rate, 0.01f, 0.95f);
}

ConverterSetup converter_setup(const ConverterSettings& settings, float sample_rate) {
  const DacProfileConstants profile = constants_of(settings.dac);
  const float bits = std::min(settings.bits, profile.bit_cap);
  const float rate = std::min(settings.rate, profile.rate_cap);
  const float sr = sample_rate;

  ConverterSetup c;
  c.interpolate = profile.interpolate;
  c.quantise = bits < 23.5f;
  const float word = std::max(bits, 3.0f);
  if (c.quantise) c.q = steps_per_unit(word);
  // Only a clean converter at full rate skips the hold.
  c.hold = !(settings.dac == DacProfile::Clean && rate >= 44000.0f);
  if (c.hold) c.hold_step = clamp_nan_low(clamp_nan_low(rate, 2000.0f, sr) / sr, 0.01f, 1.0f);
  c.drive = profile.drive > 1.01f;
  c.drive_amount = profile.drive;
  c.drive_norm = kProfileData.drive_norm(settings.dac);
  c.led = profile.led_forced || settings.led;
  c.led_coefficient = settings.led_coefficient;
  c.q_lanes = splat(c.q);
  c.drive_lanes = splat(c.drive_amount);
  c.norm_lanes = splat(c.drive_norm);
  c.led_lanes = splat(c.led_coefficient);
  if (c.drive && c.quantise && std::floor(word) == word) {
    c.drive_table = kProfileData.table(settings.dac, static_cast<int>(word));
  }
  return c;
}

}  // namespace zelvo::dsp
