/*
 * Runs the tool's render command with --state and --save-state and judges it by exit status, error
 * text, saved JSON and rendered samples. Each test works in its own temporary directory, where one
 * run's output becomes the next run's input or is compared with it. A state has to carry a whole
 * render, including the sample file it names, and a damaged one may cost only its bad entries.
 */
#include <gtest/gtest.h>

#include "support/sound_file.h"

#include <fstream>
#include <string>
#include <vector>

#include "params/json_text.h"
#include "support/audio_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using zelvo::test::read_text_file;
using zelvo::test::run_zelvo;

// The temporary stream closes at the end of the statement, so the text is written out before a
// tool run opens the file. Binary mode keeps newlines as given.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The interleaved samples of a rendered WAV (its header carries a time stamp).
std::vector<float> samples_of(const std::filesystem::path& path) {
  return zelvo::test::read_sound_file(path).samples;
}

TEST(ZelvoRenderState, ASavedStateRendersAndSavesTheSame) {
  zelvo::test::TempDir dir;
  const auto first =
      run_zelvo({"render", "--preset", "1", "--set", "tune=3.5", "--set", "dac=mpc60", "--note",
                 "60:0:0.3", "--length", "0.5", "--save-state", (dir / "a.json").string(), "-o",
                 (dir / "a.wav").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string saved = read_text_file(dir / "a.json");
  EXPECT_EQ(saved.rfind(R"({"version":"1.2.0","params":{)", 0), 0u) << saved;
  EXPECT_NE(saved.find(R"("tune":{"f32":3.5})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("dac":{"string":"mpc60"})"), std::string::npos) << saved;

  // The tune and dac settings are left out here, so they can reach this render only through
  // a.json.
  const auto second =
      run_zelvo({"render", "--state", (dir / "a.json").string(), "--note", "60:0:0.3", "--length",
                 "0.5", "--save-state", (dir / "b.json").string(), "-o", (dir / "b.wav").string()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(read_text_file(dir / "b.json"), saved);
  const std::vector<float> rendered = samples_of(dir / "a.wav");
  // Half a second at 44100 Hz is 22050 frames, and two channels make 44100 values. Without the
  // size check, two empty renders would compare equal.
  EXPECT_EQ(rendered.size(), 44100u);
  EXPECT_EQ(samples_of(dir / "b.wav"), rendered);
}

TEST(ZelvoRenderState, TheSavedSampleIsRestoredBeforeTheFirstBlock) {
  zelvo::test::TempDir dir;
  const auto loop = dir / "loop.wav";
  ASSERT_EQ(zelvo::test::write_tone_file(loop, zelvo::test::AudioFormat::Wav, 44100, 2, 22050), "");
  // The path is quoted twice because the field holds JSON text inside a JSON string: /a.wav
  // becomes "/a.wav", then "\"/a.wav\"".
  write_file(dir / "project.json",
             R"({"version":"1.2.0","params":{"loop":{"bool":true}},"fields":{"sample-path":)" +
                 zelvo::params::json_quote(zelvo::params::json_quote(loop.string())) + "}}");

  const auto restored = run_zelvo({"render", "--state", (dir / "project.json").string(), "--note",
                                   "60:0:1", "--length", "1", "--save-state",
                                   (dir / "saved.json").string(), "-o", (dir / "a.wav").string()});
  ASSERT_EQ(restored.status, 0) << restored.err;
  // The reference render takes the same file and loop setting from the command line. A first block
  // played with another sample would make the two outputs differ.
  const auto loaded = run_zelvo({"render", "--sample", loop.string(), "--set", "loop=on", "--note",
                                 "60:0:1", "--length", "1", "-o", (dir / "b.wav").string()});
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  const std::vector<float> rendered = samples_of(dir / "a.wav");
  EXPECT_EQ(rendered.size(), 88200u);
  EXPECT_EQ(samples_of(dir / "b.wav"), rendered);
  EXPECT_NE(read_text_file(dir / "saved.json")
                .find(zelvo::params::json_quote(zelvo::params::json_quote(loop.string()))),
            std::string::npos)
      << "the path is saved again";
}

TEST(ZelvoRenderState, UnreadableStatesFailAndUnusableOnesWarn) {
  zelvo::test::TempDir dir;
  const auto out = (dir / "out.wav").string();
  // One path does not exist, the other is a directory. Both end the run with status 1, whereas a
  // file that can be read but holds no state only warns.
  for (const auto& missing : {(dir / "missing.json").string(), dir.path().string()}) {
    const auto run = run_zelvo({"render", "--state", missing, "-o", out});
    EXPECT_EQ(run.status, 1) << missing;
    EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
  }

  write_file(dir / "junk.json", "not a state at all");
  const auto junk = run_zelvo({"render", "--state", (dir / "junk.json").string(), "-o", out});
  EXPECT_EQ(junk.status, 0) << junk.err;
  EXPECT_NE(junk.err.find("warning"), std::string::npos) << junk.err;

  // Two entries are bad: an unknown parameter, and a field whose text, a lone brace, is not
  // complete JSON. The error output names both, and the valid tune still applies.
  write_file(dir / "partial.json",
             R"({"params":{"nope":{"f32":1},"tune":{"f32":2}},"fields":{"editor-state":"{"}})");
  const auto partial = run_zelvo({"render", "--state", (dir / "partial.json").string(),
                                  "--save-state", (dir / "saved.json").string(), "-o", out});
  EXPECT_EQ(partial.status, 0) << partial.err;
  EXPECT_NE(partial.err.find("params.nope"), std::string::npos) << partial.err;
  EXPECT_NE(partial.err.find("fields.editor-state"), std::string::npos) << partial.err;
  const std::string saved = read_text_file(dir / "saved.json");
  EXPECT_NE(saved.find(R"("tune":{"f32":2})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"(840,518)"), std::string::npos) << saved;
}

}  // namespace
