#pragma once

#include <cstddef>

#include "dsp/voice_bank.h"

namespace zelvo::dsp {

// The voice a new note takes: the lowest-index one that is not active, else the
// earliest started (on equal counters the lowest index), which is stolen.
std::size_t pick_voice(const VoiceBank& voices);

}  // namespace zelvo::dsp
