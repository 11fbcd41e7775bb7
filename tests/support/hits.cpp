/*
 * Makes loops of decaying noise bursts, finds where the sounds in a buffer start, and compares
 * those starts with a steady beat. Times pass between the functions in seconds. The noise starts
 * from a fixed value, so equal arguments give equal samples.
 */
#include "support/hits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zelvo::test {

std::vector<float> hits_at(const std::vector<double>& times, double seconds, int rate) {
  std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
  std::uint32_t noise = 0x2545F491u;
  for (const double time : times) {
    const auto first = static_cast<std::size_t>(std::lround(time * rate));
    for (std::size_t i = first; i < samples.size(); ++i) {
      const double t = static_cast<double>(i - first) / rate;
      // By 0.2 s the burst has fallen to 0.8 * exp(-5), about 0.005, so little is lost by the cut.
      if (t > 0.2) break;
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits, 0 to 16777215, map to -1 up to just under 1.
      const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
      samples[i] += static_cast<float>(0.8 * std::exp(-t / 0.04) * white);
    }
  }
  return samples;
}

std::vector<double> even_hit_times(double seconds, int count) {
  std::vector<double> times;
  for (int k = 0; k < count; ++k) times.push_back(seconds * k / count);
  return times;
}

std::vector<double> onsets(const std::vector<float>& samples, double rate, double gap) {
  // A peak follower that falls by half in a millisecond.
  const double fall = std::pow(0.5, 1.0 / (0.001 * rate));
  std::vector<double> envelope(samples.size());
  double level = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    level = std::max(static_cast<double>(std::fabs(samples[i])), level * fall);
    envelope[i] = level;
  }
  const double peak = envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
  const double threshold = 0.25 * peak;
  const auto quiet_needed = static_cast<std::size_t>(gap * rate);
  std::vector<double> found;
  std::size_t quiet = quiet_needed;  // the start counts as after silence
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    if (envelope[i] < threshold) {
      ++quiet;
      continue;
    }
    // With a gap of 0.1 s at 44100 Hz, 4410 samples below the threshold must come first; a shorter
    // dip belongs to the same sound.
    if (quiet >= quiet_needed) found.push_back(static_cast<double>(i) / rate);
    quiet = 0;
  }
  return found;
}

std::string off_beat_sounds(const std::vector<double>& found, double beat, double tolerance,
                            std::size_t count) {
  std::string wrong;
  if (found.size() < count) {
    wrong += std::to_string(found.size()) + " sounds, not " + std::to_string(count) + "; ";
  }
  // Sounds are paired with beats by position, so a missing one shifts all that follow: with a beat
  // of 0.5, starts at 0 and 1.0 put sound 1 at 500 ms off.
  for (std::size_t k = 0; k < found.size(); ++k) {
    const double off = found[k] - static_cast<double>(k) * beat;
    if (std::fabs(off) > tolerance) {
      wrong += "sound " + std::to_string(k) + " " + std::to_string(off * 1000.0) + " ms off; ";
    }
  }
  return wrong;
}

}  // namespace zelvo::test
