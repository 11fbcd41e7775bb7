#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "dsp/voice_choice.h"

namespace zelvo::dsp {
namespace {

struct ChoiceCase {
  const char* name;
  const char* active;  // one mark per voice: 'x' active, '.' free
  std::array<std::uint64_t, 8> started;
  std::size_t expected;
};

VoiceBank voices_of(const ChoiceCase& c) {
  VoiceBank voices;
  for (std::size_t i = 0; i < VoiceBank::kLanes; ++i) {
    voices.active[i] = c.active[i] == 'x';
    voices.started[i] = c.started[i];
  }
  return voices;
}

// A free voice first, the lowest one; only when all sound is one stolen: the
// earliest started, and among equals the lowest.
TEST(PickVoice, TakesTheFirstFreeVoiceElseStealsTheEarliestStarted) {
  const ChoiceCase cases[] = {
      {"all free", "........", {}, 0},
      {"the first free one", "xx.x....", {1, 2, 0, 3, 0, 0, 0, 0}, 2},
      {"free before older", "xxxxxxx.", {1, 2, 3, 4, 5, 6, 7, 100}, 7},
      {"lowest free, not oldest", "x.x.xxxx", {9, 6, 5, 1, 8, 7, 4, 3}, 1},
      {"steals the earliest", "xxxxxxxx", {5, 3, 9, 4, 8, 7, 6, 10}, 1},
      {"steals the last", "xxxxxxxx", {9, 8, 7, 6, 5, 4, 3, 2}, 7},
      {"ties go low", "xxxxxxxx", {5, 2, 7, 2, 9, 2, 8, 6}, 1},
      {"all equal", "xxxxxxxx", {4, 4, 4, 4, 4, 4, 4, 4}, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " [" + c.active + "]");
    const VoiceBank voices = voices_of(c);
    EXPECT_EQ(pick_voice(voices), c.expected);
  }
}

}  // namespace
}  // namespace zelvo::dsp
