#pragma once

#include <cstdint>
#include <vector>

namespace zelvo::sample {

// The whole factor that raises `rate` to at least kMinStoredSampleRate: the
// smallest one that does, or 1 for a rate there already (or not a positive number).
// Samples are stored at no lower rate, so slower files are upsampled by it on load
// and keep their pitch and length.
std::uint32_t upsampling_factor(float rate);

// `frames` at `factor` times their rate: a band-limited interpolation (a Kaiser-
// windowed sinc of 64 taps per output frame, cut off at 0.45 of the source rate),
// so that no image of the source's spectrum above its Nyquist frequency is heard.
// Frames outside the sample count as silence.
std::vector<float> upsample(const std::vector<float>& frames, std::uint32_t factor);

}  // namespace zelvo::sample
