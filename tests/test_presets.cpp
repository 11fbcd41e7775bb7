/*
 * Applies presets to fresh sampler parameters and checks both the resulting values and the edit
 * calls made on the way. A recording gesture sink exposes the order of calls, while the direct
 * sink is used where the final values matter. Several tests set parameters beforehand, so that a
 * preset writing to something it should leave alone would show. Lookup by label or index is
 * covered last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/presets.h"

namespace zelvo::instrument {

using namespace zelvo::dsp;

namespace {

// Records every gesture as "begin id", "set id value", "end id" and applies it.
class RecordingGestures final : public params::ParamGestures {
 public:
  // One complete edit adds three entries, for example "begin dac", "set dac", "end dac".
  std::vector<std::string> calls;
  void begin_edit(params::Param& p) override { calls.push_back("begin " + p.id()); }
  void set_normalized(params::Param& p, float n) override {
    calls.push_back("set " + p.id());
    // Recording alone would leave the parameters unchanged, so the value is passed on as well.
    p.set_normalized(n);
  }
  void end_edit(params::Param& p) override { calls.push_back("end " + p.id()); }
};

// The label must exist, because the optional is dereferenced without a check.
std::size_t preset(const char* label) { return *find_preset(label); }

TEST(Presets, EachListedParameterIsOneCompleteGestureStartingWithDac) {
  for (std::size_t index = 0; index < kPresetCount; ++index) {
    SamplerParams params;
    RecordingGestures gestures;
    apply_preset(index, params, gestures);
    ASSERT_FALSE(gestures.calls.empty());
    ASSERT_EQ(gestures.calls.size() % 3, 0u);
    EXPECT_EQ(gestures.calls[0], "begin dac") << kPresetLabels[index];
    for (std::size_t i = 0; i < gestures.calls.size(); i += 3) {
      // Drops the six characters of "begin " to leave the id, which the next two entries must
      // repeat. Interleaved or nested edits would fail here.
      const std::string id = gestures.calls[i].substr(6);
      EXPECT_EQ(gestures.calls[i + 1], "set " + id);
      EXPECT_EQ(gestures.calls[i + 2], "end " + id);
    }
  }
}

TEST(Presets, JungleBreakSetsSliceAndStretchAndLeavesTheRest) {
  SamplerParams params;
  // Values planted before the preset runs; the exact comparisons at the end show that none of the
  // three was rewritten.
  params.res.set_plain(0.6f);
  params.atk.set_plain(1.0f);
  params.rel.set_plain(2.0f);
  params::DirectGestures gestures;
  apply_preset(preset("JUNGLE BREAK"), params, gestures);
  EXPECT_EQ(params.play_mode_value(), PlayMode::Slice);
  EXPECT_TRUE(params.stretch.value());
  EXPECT_TRUE(params.slice_choke.value());
  EXPECT_FLOAT_EQ(params.speed.value(), 0.65f);
  EXPECT_FLOAT_EQ(params.grain.value(), 38.0f);
  EXPECT_FLOAT_EQ(params.jitter.value(), 0.2f);
  EXPECT_FLOAT_EQ(params.cutoff.value(), 16000.0f);
  EXPECT_EQ(params.res.value(), 0.6f);
  EXPECT_EQ(params.atk.value(), 1.0f);
  EXPECT_EQ(params.rel.value(), 2.0f);
}

TEST(Presets, CleanPadThenAmigaStabKeepsTheCrossfade) {
  SamplerParams params;
  params::DirectGestures gestures;
  apply_preset(preset("CLEAN PAD"), params, gestures);
  EXPECT_TRUE(params.loop.value());
  EXPECT_EQ(params.dac_value(), DacProfile::Clean);
  EXPECT_FLOAT_EQ(params.cutoff.value(), 4500.0f);
  EXPECT_FLOAT_EQ(params.rel.value(), 0.8f);
  // Runs on the state the first preset left behind: loop goes back to off, while the crossfade
  // must still read 20.
  apply_preset(preset("AMIGA STAB"), params, gestures);
  EXPECT_FALSE(params.loop.value());
  EXPECT_FLOAT_EQ(params.loop_xfade.value(), 20.0f);
  EXPECT_EQ(params.dac_value(), DacProfile::Amiga500);
  EXPECT_FLOAT_EQ(params.rate.value(), 22050.0f);
}

TEST(Presets, Sp1200GritLeavesLoopAndMono) {
  SamplerParams params;
  params.loop.set_plain(1.0f);
  params.mono.set_plain(1.0f);
  params::DirectGestures gestures;
  apply_preset(preset("sp-1200 grit"), params, gestures);
  EXPECT_EQ(params.dac_value(), DacProfile::Sp1200);
  EXPECT_FLOAT_EQ(params.rate.value(), 26040.0f);
  EXPECT_FLOAT_EQ(params.bits.value(), 12.0f);
  EXPECT_TRUE(params.loop.value());
  EXPECT_TRUE(params.mono.value());
}

TEST(Presets, NoPresetTouchesTheUnlistedParameters) {
  // Matching the recorded calls also catches a preset that writes a value equal to the current
  // one, which comparing values would miss.
  const char* unlisted[] = {"start", "end", "reverse", "tune", "dec", "sus", "out_gain"};
  for (std::size_t index = 0; index < kPresetCount; ++index) {
    SamplerParams params;
    RecordingGestures gestures;
    apply_preset(index, params, gestures);
    for (const char* id : unlisted) {
      for (const std::string& call : gestures.calls) EXPECT_NE(call, std::string("set ") + id);
    }
  }
}

// "808 sub" starts with digits but must be matched as a label. "5" is the last valid index and "6"
// is past the end; part of a label, such as "PUNCH", is not enough.
TEST(Presets, FoundByLabelIgnoringCaseOrByIndex) {
  EXPECT_EQ(find_preset("808 sub"), 3u);
  EXPECT_EQ(find_preset("5"), 5u);
  EXPECT_EQ(find_preset("MPC-60 PUNCH"), 2u);
  EXPECT_FALSE(find_preset("6").has_value());
  EXPECT_FALSE(find_preset("PUNCH").has_value());
}

}  // namespace
}  // namespace zelvo::instrument
