/*
 * Checks the strings that the panels show for tuning, sample information, play mode and beat sync,
 * character by character, since rounding and signs decide how they read.
 */
#include <gtest/gtest.h>

#include "editor/panel_texts.h"

namespace zelvo::editor {

using namespace zelvo::dsp;
using namespace zelvo::sample;

namespace {

TEST(PanelTexts, TuneButtonShowsNoteAndWholeSignedCents) {
  struct Case {
    const char* note;
    float cents;
    const char* text;
  };
  // Cents round to the nearest whole number, halves away from zero: -0.5 gives -1 and 49.5 gives
  // +50. The sign follows the rounded value, so -0.4 reads +0.
  const Case cases[] = {
      {"A4", -12.3f, "TUNE C (A4 -12\u00A2)"}, {"C#3", 7.0f, "TUNE C (C#3 +7\u00A2)"},
      {"E2", 0.4f, "TUNE C (E2 +0\u00A2)"},    {"E2", -0.4f, "TUNE C (E2 +0\u00A2)"},
      {"G5", -0.5f, "TUNE C (G5 -1\u00A2)"},   {"G5", 49.5f, "TUNE C (G5 +50\u00A2)"},
  };
  for (const Case& c : cases) {
    PitchInfo pitch;
    pitch.note_name = c.note;
    pitch.cents = c.cents;
    EXPECT_EQ(tune_button_text(pitch), c.text);
  }
}

TEST(PanelTexts, SampleInformationShowsLengthAndRate) {
  const SampleData half_second("Kick.wav", std::nullopt, 22050.0f, std::vector<float>(11025),
                               std::vector<float>(11025));
  // 11025 frames at 22050 Hz last half a second.
  EXPECT_EQ(sample_info_text(half_second), "Kick.wav   (0.50s \u00B7 22050 Hz)");
  EXPECT_EQ(play_mode_text(PlayMode::OneShot), "MODE: ONE-SHOT");
}

TEST(PanelTexts, SyncButtonShowsTheBeatsAndTheSpeedTheyTake) {
  EXPECT_EQ(sync_button_text(0, std::nullopt), "SYNC: OFF");
  EXPECT_EQ(sync_button_text(4, 0.85f), "SYNC 4 \u00B7 0.85x");
  EXPECT_EQ(sync_button_text(32, 0.1f), "SYNC 32 \u00B7 0.10x");
  EXPECT_EQ(sync_button_text(1, 4.0f), "SYNC 1 \u00B7 4.00x");
}

}  // namespace
}  // namespace zelvo::editor
