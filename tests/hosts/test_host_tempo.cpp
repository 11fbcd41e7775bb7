// The host's tempo through both formats: CLAP's transport (with the block and as
// events within it), VST3's process context, asked for as VST3 3.7 wants.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "hosts/clap_host.h"
#include "hosts/expected_params.h"
#include "hosts/instrument_drivers.h"
#include "hosts/vst3_host.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "params/json_text.h"
#include "support/audio_fixtures.h"
#include "support/hits.h"
#include "support/temp_dir.h"

namespace zelvo::test {
namespace {

using Kind = HostEvent::Kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t kBlock = 512;

HostEvent param(std::string_view id, float normalized) {
  return {Kind::Param, 0, 0, normalized, expected_numeric_id(id)};
}

// The built-in sample looped and synced to four beats, under a tempo that changes
// with every block, also to none and to nonsense.
std::vector<HostBlock> synced_phrase() {
  std::vector<HostBlock> blocks = {
      {kBlock, {param("sync", 0.5f), param("loop", 1.0f), {Kind::NoteOn, 0, 60, 1.0f}}, 120.0}};
  const std::optional<double> tempos[] = {140.0, std::nullopt, 0.0, kNaN, 10000.0, 87.5, 60.0};
  for (int i = 0; i < 60; ++i) {
    blocks.push_back({static_cast<std::uint32_t>(100 + 37 * (i % 9)), {}, tempos[i % 7]});
  }
  return blocks;
}

class HostTempo : public ::testing::TestWithParam<Way> {};

TEST_P(HostTempo, SyncFollowsTheHostsTempoAsTheEngineDoes) {
  auto reference = make_driver(Way::Engine);
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(reference->activate(48000.0, 4096));
  ASSERT_TRUE(driver->activate(48000.0, 4096));
  const std::vector<HostBlock> blocks = synced_phrase();
  const std::vector<float> expected = render_all(*reference, blocks);
  EXPECT_EQ(render_all(*driver, blocks), expected);
  // And the tempo is heard: at one tempo throughout it sounds otherwise.
  std::vector<HostBlock> steady = blocks;
  for (HostBlock& block : steady) block.tempo = 120.0;
  auto at_120 = make_driver(GetParam());
  ASSERT_TRUE(at_120->activate(48000.0, 4096));
  EXPECT_NE(render_all(*at_120, steady), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, HostTempo,
                         ::testing::Values(Way::ClapNotes, Way::ClapMidi, Way::Vst3),
                         [](const auto& way) { return std::string(way_name(way.param)); });

// Four blocks of a synced, looped note on a fresh CLAP instance; `block(events, i)`
// sets up block i's transport and events.
template <typename Setup>
std::vector<float> clap_render(Setup&& setup) {
  ClapPlugin plugin;
  EXPECT_TRUE(plugin.activate(48000.0, kBlock));
  ClapEvents events;
  events.param_value(0, expected_numeric_id("sync"), 3.0);
  events.param_value(0, expected_numeric_id("loop"), 1.0);
  plugin.flush(events);
  std::vector<float> left(kBlock), right(kBlock), out;
  float* outputs[2] = {left.data(), right.data()};
  for (int i = 0; i < 4; ++i) {
    events.clear();
    if (i == 0) events.note_on(0, 60, 1.0);
    setup(plugin, events, outputs);
    out.insert(out.end(), left.begin(), left.end());
  }
  return out;
}

// A transport event within the block gives the block its tempo; one without a
// tempo changes nothing; a block without one plays at 120.
TEST(HostTempoClap, TheBlockPlaysAtTheNewestTempoOfItsTransport) {
  const auto in_transport = [](double tempo) {
    return
        [tempo](ClapPlugin& p, ClapEvents& e, float** out) { p.process(out, 2, kBlock, e, tempo); };
  };
  const std::vector<float> at_140 = clap_render(in_transport(140.0));
  const std::vector<float> at_120 = clap_render(in_transport(120.0));
  ASSERT_NE(at_140, at_120);
  EXPECT_EQ(clap_render([](ClapPlugin& p, ClapEvents& e, float** out) {
              e.transport(100, 140.0);
              p.process(out, 2, kBlock, e, 90.0);
            }),
            at_140);
  EXPECT_EQ(clap_render([](ClapPlugin& p, ClapEvents& e, float** out) {
              e.transport(100, std::nullopt);
              p.process(out, 2, kBlock, e, 140.0);
            }),
            at_140);
  // No transport, or one without a tempo.
  EXPECT_EQ(
      clap_render([](ClapPlugin& p, ClapEvents& e, float** out) { p.process(out, 2, kBlock, e); }),
      at_120);
  EXPECT_EQ(clap_render([](ClapPlugin& p, ClapEvents& e, float** out) {
              p.process(out, 2, kBlock, e, std::nullopt, true);
            }),
            at_120);
}

TEST(HostTempoVst3, AsksForTheTempoAndTheTransportState) {
  Vst3Plugin plugin;
  vst::IProcessContextRequirements* requirements = nullptr;
  ASSERT_EQ(plugin.component().queryInterface(vst::IProcessContextRequirements::iid,
                                              reinterpret_cast<void**>(&requirements)),
            sb::kResultOk);
  EXPECT_EQ(requirements->getProcessContextRequirements(),
            vst::IProcessContextRequirements::kNeedTempo |
                vst::IProcessContextRequirements::kNeedTransportState);
  requirements->release();
}

// The loop of 1.7 s with four hits, synced to four beats, through each format
// with the host's tempo: a hit on every beat, within a stretch grain.
TEST(HostTempoLoop, FourHitsLandOnTheHostsBeats) {
  constexpr int kRate = 44100;
  TempDir dir;
  const auto loop = dir / "loop.wav";
  ASSERT_EQ(write_audio_file(loop, AudioFormat::Wav, kRate, 1,
                             hits_at(even_hit_times(1.7, 4), 1.7, kRate)),
            "");
  const std::string project = R"({"params":{"sync":{"string":"4"},"loop":{"bool":true}},)"
                              R"("fields":{"sample-path":)" +
                              params::json_quote(params::json_quote(loop.string())) + "}}";
  for (const Way way : {Way::ClapNotes, Way::Vst3}) {
    for (const double tempo : {120.0, 140.0}) {
      SCOPED_TRACE(std::string(way_name(way)) + " at " + std::to_string(tempo));
      auto driver = make_driver(way);
      ASSERT_TRUE(driver->load_state(project));
      ASSERT_TRUE(driver->activate(kRate, kBlock));
      // The restore runs on its own thread: the built-in sample has no silence
      // 0.3 s into a note, the loop does. Each probe's note ends before the next.
      bool restored = false;
      for (int attempt = 0; attempt < 250 && !restored; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<HostBlock> probe = {{kBlock, {{Kind::NoteOn, 0, 60, 1.0f}}, tempo}};
        for (int i = 0; i < 30; ++i) probe.push_back({kBlock, {}, tempo});
        probe.push_back({kBlock, {{Kind::NoteOff, 0, 60}}, tempo});
        for (int i = 0; i < 20; ++i) probe.push_back({kBlock, {}, tempo});
        const std::vector<float> heard = render_all(*driver, probe);
        restored = std::fabs(heard[2 * kBlock * 26]) < 1e-6f;
      }
      ASSERT_TRUE(restored) << "the loop never played";

      std::vector<HostBlock> blocks = {{kBlock, {{Kind::NoteOn, 0, 60, 1.0f}}, tempo}};
      while (blocks.size() * kBlock < 9 * kRate / 2) blocks.push_back({kBlock, {}, tempo});
      const std::vector<float> both = render_all(*driver, blocks);
      std::vector<float> left;
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        left.insert(left.end(), both.begin() + static_cast<long>(2 * b * kBlock),
                    both.begin() + static_cast<long>((2 * b + 1) * kBlock));
      }
      EXPECT_EQ(off_beat_sounds(onsets(left, kRate), 60.0 / tempo, 0.045, 8), "");
    }
  }
}

}  // namespace
}  // namespace zelvo::test
