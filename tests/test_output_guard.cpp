/*
 * Runs one buffer of edge-case floats through clean_output, which edits it in place, and compares
 * each element with its expected value.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/output_guard.h"

namespace zelvo::formats {
namespace {

// What leaves the plug-in: subnormals, NaN and infinities become 0, every other
// value stays exactly as it was.
TEST(OutputGuard, CleanOutputZeroesSubnormalsNanAndInfinities) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float smallest_subnormal = std::numeric_limits<float>::denorm_min();
  // The float just below FLT_MIN, the smallest normal value. Together with the FLT_MIN rows it
  // pins the cut-off to a single step on both signs.
  const float largest_subnormal = std::nextafter(FLT_MIN, 0.0f);
  const struct {
    float in;
    float out;
  } cases[] = {
      {smallest_subnormal, 0.0f},
      {-smallest_subnormal, 0.0f},
      {largest_subnormal, 0.0f},
      {-largest_subnormal, 0.0f},
      {NAN, 0.0f},
      {-NAN, 0.0f},
      {kInf, 0.0f},
      {-kInf, 0.0f},
      {FLT_MIN, FLT_MIN},
      {-FLT_MIN, -FLT_MIN},
      {FLT_MAX, FLT_MAX},
      {-FLT_MAX, -FLT_MAX},
      {0.5f, 0.5f},
      {-1.25f, -1.25f},
      {0.0f, 0.0f},
  };
  std::vector<float> samples;
  for (const auto& c : cases) samples.push_back(c.in);
  clean_output(samples.data(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zeroed sample is not checked.
    EXPECT_EQ(samples[i], cases[i].out) << "in: " << cases[i].in;
  }
}

}  // namespace
}  // namespace zelvo::formats
