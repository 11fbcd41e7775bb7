#include "dsp/voice_choice.h"

namespace zelvo::dsp {

std::size_t pick_voice(std::span<const Voice> voices) {
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (!voices[i].active) return i;
  }
  std::size_t earliest = 0;
  for (std::size_t i = 1; i < voices.size(); ++i) {
    if (voices[i].started < voices[earliest].started) earliest = i;
  }
  return earliest;
}

}  // namespace zelvo::dsp
