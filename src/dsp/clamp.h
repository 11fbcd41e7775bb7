#pragma once

namespace zelvo::dsp {

// min(max(v, lo), hi), with NaN taken as `lo`: a corrupt value falls to the
// safe end of a range instead of spreading through the voice.
inline float clamp_nan_low(float v, float lo, float hi) {
  const float at_least = v >= lo ? v : lo;
  return at_least <= hi ? at_least : hi;
}

inline double clamp_nan_low(double v, double lo, double hi) {
  const double at_least = v >= lo ? v : lo;
  return at_least <= hi ? at_least : hi;
}

}  // namespace zelvo::dsp
