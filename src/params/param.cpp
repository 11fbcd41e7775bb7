/*
 * Keeps a parameter's value in plain and normalized form, both with and without host modulation.
 * The setters clamp, convert through the virtual calls of the derived class and store the
 * unmodulated pair; update_modulated then reads that pair back, adds the offset and publishes the
 * current one. The unmodulated pair has to be stored first.
 */
#include "params/param.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelvo::params {

std::uint32_t param_numeric_id(std::string_view id) {
  std::uint32_t hash = 0;
  // The cast makes bytes from 0x80 on count the same whether char is signed or not. "ab" gives 97
  // * 31 + 98 = 3105.
  for (const char c : id) hash = hash * 31u + static_cast<unsigned char>(c);
  return hash & 0x7FFFFFFFu;
}

Param::Param(std::string id, std::string name, std::string unit, ParamKind kind,
             float default_plain)
    : id_(std::move(id)),
      name_(std::move(name)),
      unit_(std::move(unit)),
      kind_(kind),
      numeric_id_(param_numeric_id(id_)),
      default_plain_(default_plain) {}

void Param::set_plain(float plain) {
  if (std::isnan(plain)) return;
  const float clamped = clamp_plain(plain);
  store_unmodulated(clamped, plain_to_normalized(clamped));
}

void Param::set_normalized(float normalized) {
  if (std::isnan(normalized)) return;
  const float n = std::clamp(normalized, 0.0f, 1.0f);
  const float plain = normalized_to_plain(n);
  // Stepped kinds snap, so their normalized value is the one of the chosen step.
  store_unmodulated(plain, step_count() > 0 ? plain_to_normalized(plain) : n);
}

void Param::set_modulation_offset(float normalized_offset) {
  if (std::isnan(normalized_offset)) return;
  modulation_offset_.store(normalized_offset, std::memory_order_relaxed);
  update_modulated();
}

void Param::store_unmodulated(float plain, float normalized) {
  unmodulated_plain_.store(plain, std::memory_order_relaxed);
  unmodulated_normalized_.store(normalized, std::memory_order_relaxed);
  update_modulated();
}

void Param::update_modulated() {
  const float offset = modulation_offset_.load(std::memory_order_relaxed);
  // Copying both values spares plain the round trip through normalized, which could change its
  // last digits.
  if (offset == 0.0f) {
    normalized_.store(unmodulated_normalized(), std::memory_order_relaxed);
    plain_.store(unmodulated_plain(), std::memory_order_relaxed);
    return;
  }
  // The sum saturates: 0.9 with an offset of 0.3 gives 1, while the unmodulated value stays 0.9.
  const float n = std::clamp(unmodulated_normalized() + offset, 0.0f, 1.0f);
  const float plain = normalized_to_plain(n);
  normalized_.store(step_count() > 0 ? plain_to_normalized(plain) : n, std::memory_order_relaxed);
  plain_.store(plain, std::memory_order_relaxed);
}

}  // namespace zelvo::params
