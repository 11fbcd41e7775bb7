#pragma once

#include "sample/sample_data.h"

namespace zelvo::sample {

inline constexpr const char* kBuiltinSampleName = "Built-in Amiga Stab (C3)";
inline constexpr int kBuiltinSampleFrames = 37485;
inline constexpr float kBuiltinSampleRate = 44100.0f;

// Synthesizes the built-in chord stab and analyses it.
SampleData make_builtin_sample();

}  // namespace zelvo::sample
