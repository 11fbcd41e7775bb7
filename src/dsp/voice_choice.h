#pragma once

#include <cstddef>
#include <span>

#include "dsp/voice.h"

namespace zelvo::dsp {

// The voice a new note takes: the lowest-index one that is not active, else the
// earliest started (on equal counters the lowest index), which is stolen.
// `voices` must not be empty.
std::size_t pick_voice(std::span<const Voice> voices);

}  // namespace zelvo::dsp
