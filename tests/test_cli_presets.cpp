// `zelvo presets` and `render --preset-file`, run as a user would, with the user's
// data in a folder of the test's own.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "instrument/preset_file.h"
#include "instrument/presets.h"
#include "instrument/user_presets.h"
#include "params/json_text.h"
#include "platform/path_text.h"
#include "support/audio_fixtures.h"
#include "support/run_tool.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"
#include "support/user_data_home.h"

namespace zelvo::test {
namespace {

using instrument::kPresetLabels;

// A preset saved as the editor saves one: tune at `tune`, and the sample `sample`.
std::filesystem::path save_preset(const UserDataHome& home, const std::string& name, float tune,
                                  const std::string& sample = {}) {
  // What is not set below keeps its default, so a preset differs from a fresh instrument only in
  // tune and sample.
  instrument::SamplerParams params;
  params.tune.set_plain(tune);
  params.sample_path->set(sample);
  const auto saved = instrument::save_user_preset(
      home.presets(), name, instrument::preset_file_text(params, {name, "2024-05-01T12:00:00Z"}),
      false);
  // ASSERT cannot be used in a function that returns a value. If the save failed, std::get throws
  // on the next line and ends the test.
  EXPECT_TRUE(std::holds_alternative<instrument::UserPreset>(saved));
  return std::get<instrument::UserPreset>(saved).path;
}

TEST(ZelvoPresets, ListsTheFactoryPresetsThenTheUsersWithTheirPaths) {
  const UserDataHome home;
  // The first run comes before anything is saved, so it shows the factory list alone and that a
  // missing user folder brings no warning.
  const ToolRun empty = run_zelvo({"presets"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.err, "") << "no folder yet is no problem";
  std::vector<std::string> factory;
  factory.reserve(kPresetLabels.size());
  for (std::string_view label : kPresetLabels)
    factory.push_back("factory\t" + std::string(label) + "\t-");
  EXPECT_EQ(lines_of(empty.out), factory);

  // Saving comes first because the broken file below needs the folder to exist: an ofstream
  // creates no folders and would fail silently.
  const auto path = save_preset(home, "Night Bass", 2.0f);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool runs.
  std::ofstream(home.presets() / "broken.zelvopreset") << "{";
  const ToolRun listed = run_zelvo({"presets"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> expected = factory;
  expected.push_back("user\tNight Bass\t" + platform::path_bytes(path));
  EXPECT_EQ(lines_of(listed.out), expected);
  // A file that cannot be parsed costs one warning and its row, but neither the other presets nor
  // the exit status.
  EXPECT_EQ(lines_of(listed.err),
            std::vector<std::string>{
                "zelvo: warning: broken.zelvopreset: not a preset (not a JSON object)"});
}

TEST(ZelvoRenderPresetFile, LoadsAUsersPresetWithItsSampleAsAHostWould) {
  const UserDataHome home;
  const TempDir dir;
  const auto tone = dir / "tone.wav";
  ASSERT_EQ(write_tone_file(tone, AudioFormat::Wav, 44100, 2, 22050), "");
  const auto preset = save_preset(home, "Tone", 3.5f, platform::path_bytes(tone));

  // Saving the state in the same run lets the test see what was loaded as well as hear it.
  const ToolRun from_preset = run_zelvo(
      {"render", "--preset-file", preset.string(), "--note", "60:0:0.5", "--length", "0.5",
       "--save-state", (dir / "saved.json").string(), "-o", (dir / "a.wav").string()});
  ASSERT_EQ(from_preset.status, 0) << from_preset.err;
  EXPECT_EQ(from_preset.err, "");
  const std::string saved = read_text_file(dir / "saved.json");
  EXPECT_NE(saved.find(R"("tune":{"f32":3.5})"), std::string::npos) << saved;
  // The path is quoted twice because the state stores it as JSON text inside a JSON string. For
  // /t/a.wav the search is for "\"/t/a.wav\"", and a backslash in a path would appear four times.
  EXPECT_NE(saved.find(params::json_quote(params::json_quote(platform::path_bytes(tone)))),
            std::string::npos)
      << saved;
  const ToolRun by_hand =
      run_zelvo({"render", "--sample", tone.string(), "--set", "tune=3.5", "--note", "60:0:0.5",
                 "--length", "0.5", "-o", (dir / "b.wav").string()});
  ASSERT_EQ(by_hand.status, 0) << by_hand.err;
  // The samples must be equal exactly, not nearly: the preset has to give the same tune and sample
  // as the options, and saving the state must not touch the audio.
  EXPECT_EQ(read_sound_file(dir / "a.wav").samples, read_sound_file(dir / "b.wav").samples);

  // A saved state loads as a preset too; a sample that is gone is named in a warning.
  std::filesystem::remove(tone);
  // The file comes from the first render above, and the tone may be removed only now that both
  // renders have used it. The missing sample is no error: the status stays 0.
  const ToolRun from_state = run_zelvo(
      {"render", "--preset-file", (dir / "saved.json").string(), "-o", (dir / "c.wav").string()});
  EXPECT_EQ(from_state.status, 0) << from_state.err;
  EXPECT_NE(from_state.err.find("could not be loaded"), std::string::npos) << from_state.err;
}

TEST(ZelvoRenderPresetFile, APresetThatCannotBeReadIsAnErrorAndWritesNothing) {
  const TempDir dir;
  std::ofstream(dir / "noise.zelvopreset") << "noise";
  // A missing file, a file that is not JSON, and a folder given in place of a file. Each expected
  // text is only a part of the message, as the rest may come from the system.
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {(dir / "gone.zelvopreset").string(), "ERROR: Cannot read gone.zelvopreset: "},
      {(dir / "noise.zelvopreset").string(), "noise.zelvopreset: not a preset (not a JSON object)"},
      {dir.path().string(), "ERROR: Cannot read "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun run =
        run_zelvo({"render", "--preset-file", c.file, "-o", (dir / "out.wav").string()});
    // Status 1, as for a sound file that fails to load; 2 is kept for mistakes in the arguments.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  }
}

}  // namespace
}  // namespace zelvo::test
