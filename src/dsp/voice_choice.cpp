/*
 * Looks for a free lane first, and compares start counters only when all the lanes are active.
 */
#include "dsp/voice_choice.h"

namespace zelvo::dsp {

std::size_t pick_voice(const VoiceBank& voices) {
  for (std::size_t i = 0; i < VoiceBank::kLanes; ++i) {
    if (!voices.active[i]) return i;
  }
  std::size_t earliest = 0;
  for (std::size_t i = 1; i < VoiceBank::kLanes; ++i) {
    if (voices.started[i] < voices.started[earliest]) earliest = i;
  }
  return earliest;
}

}  // namespace zelvo::dsp
