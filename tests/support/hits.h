#pragma once

// Drum hits for the tests of timing: a loop of short percussive sounds with
// silence between them, and where the sounds of a render start.

#include <string>
#include <vector>

namespace zelvo::test {

// `seconds` of mono audio at `rate` with a hit at each of `times` (seconds): a
// burst of noise that dies away within about 100 ms.
std::vector<float> hits_at(const std::vector<double>& times, double seconds, int rate);

// `count` hits spread evenly over `seconds`, the first at 0.
std::vector<double> even_hit_times(double seconds, int count);

// Where the sounds of `samples` start, in seconds: where their peak envelope rises
// through a quarter of its largest value after staying below it for `gap` seconds.
std::vector<double> onsets(const std::vector<float>& samples, double rate, double gap = 0.1);

// What is wrong with `found` as one sound on every beat from 0, each within
// `tolerance` seconds of its beat and at least `count` of them; empty when nothing is.
std::string off_beat_sounds(const std::vector<double>& found, double beat, double tolerance,
                            std::size_t count);

}  // namespace zelvo::test
