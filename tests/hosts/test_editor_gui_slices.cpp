// Slice editing in the waveform of the built plug-ins in Xvfb, as a person does
// it: a double click adds a slice, a right click on it takes it away, and the
// host's notes play what the markers say.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/editor_gui_fixture.h"
#include "params/json_text.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

// One second of a tone that swells from silence: no transient in it, so it arrives
// with the single marker at its start, and a slice starting later starts louder.
std::vector<float> swelling_tone() {
  std::vector<float> samples(kRate);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    samples[i] = static_cast<float>(0.9 * t * std::sin(2.0 * M_PI * 220.0 * t));
  }
  return samples;
}

// The loudest sample of a note's first blocks (after the one in which the voice
// before it is choked), then blocks until the note has ended.
float opening_peak(HostedEditor& editor, int note) {
  editor.play(note);
  float peak = 0.0f;
  for (int block = 0; block < 4; ++block) peak = std::max(peak, editor.play());
  for (int block = 0; block < 200; ++block) editor.play();
  return peak;
}

// A double click: two clicks close enough in time for the editor's frames to
// see them as one.
void double_click(HostedEditor& editor, int x, int y) {
  const X11Parent& parent = *editor.parent();
  ASSERT_TRUE(
      xdotool({"mousemove", std::to_string(parent.x() + x), std::to_string(parent.y() + y)}));
  editor.pump(50ms);
  for (int click = 0; click < 2; ++click) {
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    editor.pump(30ms);
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    editor.pump(30ms);
  }
}

TEST_P(EditorGui, ADoubleClickAddsASliceAndARightClickTakesItAway) {
  const TempDir dir;
  const std::filesystem::path file = dir / "swell.wav";
  ASSERT_EQ(write_audio_file(file, AudioFormat::Wav, kRate, 1, swelling_tone()), "");
  const std::string project = R"({"params":{"play_mode":{"string":"slice"}},)"
                              R"("fields":{"sample-path":)" +
                              params::json_quote(params::json_quote(file.string())) + "}}";
  ASSERT_TRUE(editor_->activate());
  ASSERT_TRUE(editor_->load_state(project));
  open_and_settle(*editor_);
  // The restore has landed when the first key opens quietly (the built-in stab
  // does not).
  ASSERT_TRUE(editor_->pump_until([&] { return opening_peak(*editor_, 48) < 0.1f; }));

  // One marker: the second key wraps round to the only slice, which starts quiet.
  const float first = opening_peak(*editor_, 48);
  EXPECT_NEAR(opening_peak(*editor_, 49), first, 1e-6f);

  // Halfway along the waveform a second slice starts, where the swell is loud.
  constexpr int kMarkerX = 420, kWaveY = 280;
  double_click(*editor_, kMarkerX, kWaveY);
  editor_->pump(100ms);
  editor_->play();
  const float second = opening_peak(*editor_, 49);
  EXPECT_GT(second, 4.0f * first);
  EXPECT_NEAR(opening_peak(*editor_, 48), first, 1e-6f);

  // Away again: the second key wraps round once more.
  right_click(*editor_, kMarkerX, kWaveY);
  editor_->pump(100ms);
  editor_->play();
  EXPECT_NEAR(opening_peak(*editor_, 49), first, 1e-6f);
}

}  // namespace
}  // namespace zelvo::test
