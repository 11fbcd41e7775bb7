/*
 * Runs the command-line tool with argument lists and checks the exit status, standard output and
 * standard error that come back as a ToolRun. The cases agree on three statuses: 0 for success,
 * even with a warning, 1 for a sound file that cannot be loaded, and 2 for a mistake in the
 * arguments. Tabular output is split into lines and compared as text, while the analysis is parsed
 * as JSON. Tests that need files write them to a temporary folder first and then pass their paths
 * to the tool.
 */
#include <gtest/gtest.h>

#include "support/sound_file.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/audio_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using zelvo::test::lines_of;
using zelvo::test::ToolRun;

// The function can share its name with the namespace only because it sits in the unnamed
// namespace; at global scope the two would clash. A plain call finds the function first, while the
// lookup before :: skips functions, so zelvo::test still resolves.
ToolRun zelvo(const std::vector<std::string>& args) { return zelvo::test::run_zelvo(args); }

TEST(ZelvoParams, PrintsTheHeaderAndTwentyEightRows) {
  const ToolRun run = zelvo({"params"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = lines_of(run.out);
  // One header and 28 parameters, so the row of index i is lines[i + 1]. ASSERT stops the test
  // here, before a short list could be indexed past its end.
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(
      lines[0],
      "index\tid\tnumeric_id\tname\tkind\tmin\tmax\tdefault\tdefault_normalized\tdefault_text");
  // Scripts and hosts may hold on to ids and ranges, so a change in a row is a change users can
  // notice.
  EXPECT_EQ(lines[1], "0\tplay_mode\t269764558\tPlay Mode\tenum\t0\t2\t0\t0\tChromatic");
  // The normalized default is linear here: (8 - 4) / (24 - 4) = 0.2.
  EXPECT_EQ(lines[3], "2\tbits\t3024134\tBit Depth\tfloat\t4\t24\t8\t0.2\t8.0 bit");
  // This range is skewed: a linear map would put 22050 at 18050 / 40100 = 0.45, not 0.754.
  EXPECT_EQ(lines[4],
            "3\trate\t3493088\tSample Rate\tfloat\t4000\t44100\t22050\t0.7541099\t22.0 kHz");
  // The numeric id folds the characters of the id in base 31: for "led", (108 * 31 + 101) * 31 +
  // 100 = 107019. Renaming an id therefore changes its number too.
  EXPECT_EQ(lines[5], "4\tled\t107019\tAmiga LED Filter\tbool\t0\t1\t1\t1\tOn");
  EXPECT_EQ(lines[20],
            "19\tcutoff\t798419949\tFilter Cutoff\tfloat\t80\t20000\t20000\t1\t20.0 kHz");
  EXPECT_EQ(lines[21], "20\tres\t112800\tResonance\tfloat\t0\t0.9\t0.1\t0.11111112\t10");
  EXPECT_EQ(lines[27], "26\tout_gain\t54048208\tOutput Gain\tfloat\t-24\t12\t0\t0.6666667\t0.0 dB");
  EXPECT_EQ(lines[28], "27\tsync\t3545755\tSync\tenum\t0\t6\t0\t0\tOff");
}

TEST(ZelvoAnalyze, DescribesTheBuiltInSample) {
  const ToolRun run = zelvo({"analyze"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["name"], "Built-in Amiga Stab (C3)");
  EXPECT_TRUE(json["path"].is_null());
  EXPECT_EQ(json["frames"], 37485);
  EXPECT_EQ(json["sample_rate"], 44100);
  // 37485 frames / 44100 Hz = 0.85 s.
  EXPECT_DOUBLE_EQ(json["seconds"].get<double>(), 0.85);
  EXPECT_EQ(json["overview"].size(), 256u);
  ASSERT_FALSE(json["slices"].empty());
  EXPECT_EQ(json["slices"][0], 0.0);
  const std::vector<std::string> keys = {"name",    "path",  "frames", "sample_rate",
                                         "seconds", "pitch", "slices", "overview"};
  std::vector<std::string> order;
  // nlohmann::json keeps object keys sorted by name, which would hide the order the tool wrote;
  // ordered_json keeps it.
  const auto ordered = nlohmann::ordered_json::parse(run.out);
  for (const auto& item : ordered.items()) order.push_back(item.key());
  EXPECT_EQ(order, keys);
}

TEST(ZelvoAnalyze, ChopsOverTheStartAndEndGiven) {
  const ToolRun run =
      zelvo({"analyze", "--set", "start=0.25", "--set", "end=0.75", "--chop", "region8"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto slices = nlohmann::json::parse(run.out)["slices"];
  ASSERT_EQ(slices.size(), 8u);
  // Eight equal parts of 0.25 to 0.75 are 0.5 / 8 = 0.0625 long, so the markers run 0.25, 0.3125,
  // up to 0.25 + 7 * 0.0625 = 0.6875. The end itself gets no marker.
  EXPECT_EQ(slices[0].get<float>(), 0.25f);
  EXPECT_EQ(slices[1].get<float>(), 0.3125f);
  EXPECT_EQ(slices[7].get<float>(), 0.6875f);

  const ToolRun manual = zelvo({"analyze", "--set", "start=0.1", "--chop", "manual"});
  ASSERT_EQ(manual.status, 0) << manual.err;
  // Manual chopping leaves one marker, at the start. The comparison is between doubles, so the
  // tool has to print the float as 0.1; its widened value, 0.10000000149, would not match.
  EXPECT_EQ(nlohmann::json::parse(manual.out)["slices"], nlohmann::json::parse("[0.1]"));
}

// The name is not ASCII: the arguments reach the tool as UTF-8 (on Windows from its
// UTF-16 command line).
TEST(ZelvoAnalyze, ReadsALoadedFileAndNormalizes) {
  zelvo::test::TempDir dir;
  const auto path = dir / u8"Quiet T\u00F6ne \u266A.wav";
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = zelvo::test::open_sound_file(path, SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> frames(22050);
  // 1000 silent frames, then a sine at a quarter of full scale: something to trim and something to
  // raise.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i] = i < 1000 ? 0.0f : 0.25f * std::sin(static_cast<float>(i) * 0.05f);
  }
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size()));
  // Closing completes the file's header and data, so it must come before the tool reads the file.
  sf_close(file);

  const ToolRun plain = zelvo({"analyze", path.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto json = nlohmann::json::parse(plain.out);
  // The expected name is spelled as UTF-8 bytes, so it does not depend on the compiler's character
  // set.
  EXPECT_EQ(json["name"], "Quiet T\xC3\xB6ne \xE2\x99\xAA.wav");
  EXPECT_EQ(json["path"], path.string());
  EXPECT_EQ(json["frames"], 22050);
  EXPECT_EQ(json["sample_rate"], 22050);

  const ToolRun normalized = zelvo({"analyze", path.string(), "--normalize"});
  ASSERT_EQ(normalized.status, 0) << normalized.err;
  const auto trimmed = nlohmann::json::parse(normalized.out);
  // Below 21051 means at most 21050 frames: at least the 1000 silent ones are gone.
  EXPECT_LT(trimmed["frames"].get<int>(), 22050 - 999);
  float peak = 0.0f;
  // The largest overview bin stands for the sample's peak, which normalizing raises from 0.25 to
  // about 0.944, a gain near 3.8.
  for (const auto& bin : trimmed["overview"]) peak = std::max(peak, bin.get<float>());
  EXPECT_NEAR(peak, 0.944f, 1e-3f);
}

TEST(ZelvoAnalyze, LoadFailuresPrintTheErrorTextAndExitOne) {
  zelvo::test::TempDir dir;
  const ToolRun missing = zelvo({"analyze", (dir / "gone.wav").string()});
  EXPECT_EQ(missing.status, 1);
  // A match at position 0 makes this a prefix test; the text after it is left open.
  EXPECT_EQ(missing.err.rfind("ERROR: Failed to stat file: ", 0), 0u) << missing.err;
  EXPECT_TRUE(missing.out.empty());

  // This file does not exist either, yet the complaint is about its extension: that check comes
  // before the file is looked up. The message gives the extension in lower case.
  const ToolRun extension = zelvo({"analyze", (dir / "notes.TXT").string()});
  EXPECT_EQ(extension.status, 1);
  EXPECT_EQ(extension.err, "ERROR: Unsupported file extension '.txt'\n");
}

TEST(ZelvoAnalyze, AFileCutShortIsAnalysedWithAWarning) {
  zelvo::test::TempDir dir;
  const auto path = dir / "cut.wav";
  ASSERT_EQ(zelvo::test::write_audio_file(path, zelvo::test::AudioFormat::Wav, 44100, 2,
                                          zelvo::test::make_noise(44100, 2, 1)),
            "");
  // The header still promises 44100 frames, but 100 bytes less a 44-byte header leave 56, which is
  // 14 stereo frames of 16-bit samples.
  std::filesystem::resize_file(path, 100);
  const ToolRun run = zelvo({"analyze", path.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 14);
  EXPECT_EQ(run.err,
            "zelvo: warning: " + path.string() + ": File is cut short: 14 of 44100 frames\n");
}

TEST(ZelvoUsage, MistakesExitTwoWithOneLineAndWriteNothing) {
  zelvo::test::TempDir dir;
  // The cases share one output path. As none may write it, a file left by one case would also fail
  // those after it.
  const std::string out = (dir / "out.wav").string();
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"bogus"},
      {"params", "extra"},
      {"presets", "extra"},
      {"analyze", "--chop", "thirds"},
      {"analyze", "--set", "nope=1"},
      {"analyze", "--set", "tune=high"},
      {"analyze", "--set", "dac=Atari"},
      {"analyze", "--frobnicate"},
      {"analyze", "a.wav", "b.wav"},
      {"render", "--note", "128:0:1", "-o", out},
      {"render", "--note", "60:0:1:1.5", "-o", out},
      {"render", "--set", "nope=1", "-o", out},
      {"render", "--preset", "LOUD", "-o", out},
      {"render", "-o", out, "--normalize", "--block", "0"},
      {"render", "--note", "60:0:1"},
      {"render", "--rate", "7999", "-o", out},  // the engine would play it at 8000
      {"render", "--trace", "-", "-o", "-"},
  };
  for (const auto& args : mistakes) {
    const ToolRun run = zelvo(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << args.back();
  }
}

}  // namespace
