// Both plug-in formats against each other and against the headless engine:
// the same audio, the same state, the same safety.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/denormals.h"
#include "hosts/clap_host.h"
#include "hosts/expected_params.h"
#include "hosts/instrument_drivers.h"
#include "hosts/vst3_host.h"

namespace zelvo::test {

using namespace zelvo::formats;

namespace {

using Kind = HostEvent::Kind;

// Values every way of sending can carry exactly: 7-bit velocities and wheel
// positions, 14-bit bends.
float velocity(int v) { return static_cast<float>(v) / 127.0f; }
// Full scale is 16383, so the rest position 8192 maps to about 0.50003, a hair above one half,
// just as a 14-bit message would carry it.
float bend(int v) { return static_cast<float>(v) / 16383.0f; }

HostEvent note_on(std::uint32_t offset, int note, int vel) {
  return {Kind::NoteOn, offset, note, velocity(vel)};
}
HostEvent note_off(std::uint32_t offset, int note) { return {Kind::NoteOff, offset, note}; }
HostEvent bend_to(std::uint32_t offset, int value) { return {Kind::Bend, offset, 0, bend(value)}; }
HostEvent wheel_to(std::uint32_t offset, int value) {
  return {Kind::Wheel, offset, 0, velocity(value)};
}
HostEvent param(std::string_view id, float normalized, std::uint32_t offset = 0) {
  return {Kind::Param, offset, 0, normalized, expected_numeric_id(id)};
}

// A phrase over blocks of changing size: chords, a held note bent up and down,
// the wheel moving, parameter changes between blocks, notes on the last sample
// of a block and on the first of the next.
std::vector<HostBlock> phrase() {
  // Largest block is 4096 frames, which is also the maximum the tests pass to activate; a longer
  // block here needs a larger maximum there. Offsets must stay below their block's size: 776 is
  // the last sample of the 777-frame block. The order in the list need not follow the offsets, as
  // with the wheel at 40 listed after the bend at 150. The final empty block lets the sounding
  // notes run on.
  return {
      {512, {note_on(0, 60, 100), note_on(0, 64, 90), note_on(17, 67, 80)}},
      {300, {bend_to(5, 12000), bend_to(150, 16383), wheel_to(40, 64), param("cutoff", 0.6f)}},
      {1, {note_off(0, 64)}},
      {777,
       {note_on(776, 72, 127), wheel_to(200, 127), param("flt_mode", 1.0f), param("res", 0.7f)}},
      {64, {note_on(0, 48, 60), bend_to(0, 0), param("dac", 0.34f)}},
      {1024, {note_off(10, 60), note_off(11, 67), bend_to(500, 8192), param("tune", 0.8f)}},
      {256, {param("play_mode", 0.5f), note_on(3, 55, 127), note_on(3, 55, 127)}},
      {2048, {note_off(1000, 72), note_off(1500, 48), wheel_to(20, 0), param("stretch", 1.0f)}},
      {333, {note_on(100, 62, 1), param("out_gain", 0.9f)}},
      {4096, {}},
  };
}

// Holds no state of its own. The parameter picks the driver, and each test builds fresh ones, so
// nothing carries over between ways.
class FormatsAgree : public ::testing::TestWithParam<Way> {};

TEST_P(FormatsAgree, SameAudioAsTheEngineSampleForSample) {
  const std::vector<HostBlock> blocks = phrase();
  auto reference = make_driver(Way::Engine);
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(reference->activate(48000.0, 4096));
  ASSERT_TRUE(driver->activate(48000.0, 4096));
  const std::vector<float> expected = render_all(*reference, blocks);
  const std::vector<float> actual = render_all(*driver, blocks);
  ASSERT_EQ(actual.size(), expected.size());
  std::size_t differences = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const bool same =
        std::bit_cast<std::uint32_t>(actual[i]) == std::bit_cast<std::uint32_t>(expected[i]);
    if (!same && differences++ == 0) first = i;
  }
  EXPECT_EQ(differences, 0u) << "first at " << first << ": " << actual[first] << " vs "
                             << expected[first];
  float peak = 0.0f;
  for (float v : expected) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.05f) << "the phrase should be heard";
  // And the state that the phrase's parameter changes left.
  EXPECT_EQ(driver->save_state(), reference->save_state());
}

// Hosts that list a block's events out of order lose nothing: the events play as
// if sorted, with the order among equal offsets kept.
TEST_P(FormatsAgree, EventsOutOfOrderPlayAsSorted) {
  const std::vector<HostBlock> sorted = phrase();
  std::vector<HostBlock> shuffled = sorted;
  for (HostBlock& block : shuffled) {
    // Sorting by falling offset turns 5, 150, 40, 0 into 150, 40, 5, 0. The sort has to be stable:
    // events sharing an offset, such as several parameter changes at 0, must keep their listed
    // order, or the two renders could rightly differ.
    std::stable_sort(block.events.begin(), block.events.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.offset > b.offset; });
  }
  auto in_order = make_driver(GetParam());
  auto out_of_order = make_driver(GetParam());
  ASSERT_TRUE(in_order->activate(48000.0, 4096));
  ASSERT_TRUE(out_of_order->activate(48000.0, 4096));
  EXPECT_EQ(render_all(*out_of_order, shuffled), render_all(*in_order, sorted));
}

// A host processing in double precision hears what one in single precision
// hears, exactly, also in blocks longer than the pieces the engine plays them in,
// with events there.
TEST_P(FormatsAgree, SameAudioInDoublePrecision) {
  std::vector<HostBlock> blocks = phrase();
  blocks.push_back({5000,
                    {note_on(2100, 67, 90), param("tune", 0.3f, 2047), param("bits", 0.2f, 4500),
                     note_off(4999, 67)}});
  auto reference = make_driver(GetParam());
  auto driver = make_driver(GetParam(), Source::Library, Precision::Double);
  ASSERT_TRUE(reference->activate(48000.0, 5000));
  ASSERT_TRUE(driver->activate(48000.0, 5000));
  const std::vector<float> expected = render_all(*reference, blocks);
  const std::vector<float> actual = render_all(*driver, blocks);
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)), 0);
}

// The plug-in plays with a control word of its own (flush-to-zero, round to
// nearest) and gives the host's back: a host that rounds toward zero, without
// flushing, hears the same audio and finds its word as it left it after every block.
TEST_P(FormatsAgree, TheHostsFloatingPointControlWordIsKept) {
  const std::vector<HostBlock> blocks = phrase();
  auto reference = make_driver(GetParam());
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(reference->activate(48000.0, 4096));
  ASSERT_TRUE(driver->activate(48000.0, 4096));
  const std::vector<float> expected = render_all(*reference, blocks);
  const std::uint32_t ours = base::DenormalsFlushed::control_word();
  constexpr std::uint32_t kHosts = 0x1F80u | 0x6000u;  // exceptions masked, toward zero
  std::vector<float> actual;
  for (const HostBlock& block : blocks) {
    std::vector<float> left(block.frames), right(block.frames);
    driver->prepare(block);
    base::DenormalsFlushed::set_control_word(kHosts);
    driver->play(block.frames, left.data(), right.data());
    const std::uint32_t after = base::DenormalsFlushed::control_word();
    base::DenormalsFlushed::set_control_word(ours);
    ASSERT_EQ(after & 0xFFC0u, kHosts) << "the control bits are the host's again";
    actual.insert(actual.end(), left.begin(), left.end());
    actual.insert(actual.end(), right.begin(), right.end());
  }
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)), 0);
}

// Left and right of every block, each channel whole.
std::vector<float> render_channels(InstrumentDriver& driver, const std::vector<HostBlock>& blocks) {
  std::size_t frames = 0;
  for (const HostBlock& block : blocks) frames += block.frames;
  std::vector<float> out(2 * frames, -9.0f);
  std::size_t at = 0;
  for (const HostBlock& block : blocks) {
    driver.render(block, out.data() + at, out.data() + frames + at);
    at += block.frames;
  }
  return out;
}

// As the validators automate: changes every 10 samples inside blocks of 480, of
// a plain parameter, two smoothed ones and the filter mode. Each applies at its
// frame and its smoothing starts there: the plug-in plays what the engine plays
// in blocks of 10 with the changes made before each.
TEST_P(FormatsAgree, ParameterChangesEveryTenSamplesApplyAtTheirFrames) {
  constexpr std::uint32_t kBlock = 480;
  constexpr std::uint32_t kStep = 10;
  std::vector<HostBlock> blocks;
  std::vector<HostBlock> steps;
  int n = 0;
  for (int b = 0; b < 5; ++b) {
    HostBlock block{kBlock, {}};
    for (std::uint32_t at = 0; at < kBlock; at += kStep, ++n) {
      HostBlock step{kStep, {}};
      step.events.push_back(param("bits", static_cast<float>(n % 7) / 7.0f));
      step.events.push_back(param("out_gain", 0.6f + 0.05f * static_cast<float>(n % 4)));
      step.events.push_back(param("tune", 0.5f + 0.01f * static_cast<float>(n % 5)));
      step.events.push_back(param("flt_mode", n % 6 < 3 ? 0.0f : 1.0f));
      if (n == 0) step.events.push_back(note_on(0, 60, 100));
      for (HostEvent e : step.events) {
        e.offset = at;
        block.events.push_back(e);
      }
      steps.push_back(std::move(step));
    }
    blocks.push_back(std::move(block));
  }
  auto reference = make_driver(Way::Engine);
  auto driver = make_driver(GetParam());
  ASSERT_TRUE(reference->activate(48000.0, kBlock));
  ASSERT_TRUE(driver->activate(48000.0, kBlock));
  const std::vector<float> expected = render_channels(*reference, steps);
  const std::vector<float> actual = render_channels(*driver, blocks);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(actual[i]), std::bit_cast<std::uint32_t>(expected[i]))
        << "sample " << i % (actual.size() / 2) << ": " << actual[i] << " vs " << expected[i];
  }
  EXPECT_EQ(driver->save_state(), reference->save_state());
}

// The engine itself is left out, being the reference. The generated names go into the test names,
// so way_name must give distinct strings of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ways, FormatsAgree,
                         ::testing::Values(Way::ClapNotes, Way::ClapMidi, Way::Vst3),
                         [](const auto& way) { return std::string(way_name(way.param)); });

// A MIDI note-on of velocity 0 is a note-off: sent as MIDI to the CLAP plug-in,
// or as the note-on of velocity 0 a VST3 host makes of it, the note ends. A CLAP
// note event of velocity 0 is a note-on, as CLAP has it.
TEST(FormatsNotes, AVelocityZeroNoteOnEndsTheNote) {
  const struct {
    Way way;
    bool ends;
  } cases[] = {{Way::ClapMidi, true}, {Way::Vst3, true}, {Way::ClapNotes, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(way_name(c.way));
    auto driver = make_driver(c.way);
    ASSERT_TRUE(driver->activate(48000.0, 4800));
    // 0.1 s held, then the velocity-0 note-on and 0.1 s more, past the 0.08 s release.
    const std::vector<HostBlock> blocks = {
        {4800, {note_on(0, 60, 100)}}, {4800, {note_on(0, 60, 0)}}, {512, {}}};
    const std::vector<float> out = render_all(*driver, blocks);
    const auto peak = [&](std::size_t from, std::size_t to) {
      float p = 0.0f;
      for (std::size_t i = from; i < to; ++i) p = std::max(p, std::fabs(out[i]));
      return p;
    };
    ASSERT_GT(peak(0, 2 * 4800), 0.05f) << "the note sounds";
    const std::size_t last = 4 * 4800;  // the last block, left then right
    EXPECT_EQ(peak(last, out.size()) == 0.0f, c.ends) << "silent after the release";
  }
}

// A state with every kind of value moved away from its default.
std::string changed_state(InstrumentDriver& driver) {
  // The changes travel as events, so a short block has to be rendered before they show in the
  // saved state; its audio is thrown away. If saving fails the result is an empty string, which
  // callers must not mistake for a state.
  HostBlock block{16,
                  {param("play_mode", 0.5f), param("dac", 0.67f), param("bits", 0.3f),
                   param("led", 0.0f), param("tune", 0.123f), param("cutoff", 0.5f)}};
  std::vector<float> left(16), right(16);
  driver.render(block, left.data(), right.data());
  return driver.save_state().value_or("");
}

TEST(FormatsState, StateSavedByOneFormatLoadsInTheOther) {
  const Way ways[] = {Way::ClapNotes, Way::Vst3};
  for (const Way from : ways) {
    // The pairs include a format loading its own state, giving four combinations.
    for (const Way to : ways) {
      SCOPED_TRACE(std::string(way_name(from)) + " -> " + way_name(to));
      auto source = make_driver(from);
      auto target = make_driver(to);
      ASSERT_TRUE(source->activate(44100.0, 256));
      const std::string saved = changed_state(*source);
      // Guards against an empty or unchanged save: play_mode at 0.5 must have arrived as
      // "oneshot".
      ASSERT_NE(saved.find("\"oneshot\""), std::string::npos) << saved;
      // The target must start out different, otherwise a load that did nothing would pass the
      // comparison below.
      ASSERT_NE(target->save_state(), saved);
      EXPECT_TRUE(target->load_state(saved));
      EXPECT_EQ(target->save_state(), saved);  // save, load, save: the same bytes
      // The load above happened before the target was activated. Activating afterwards, at another
      // rate and block size than the source had, must leave the loaded values alone.
      EXPECT_TRUE(target->activate(96000.0, 64));
      EXPECT_EQ(target->save_state(), saved);
    }
  }
}

TEST(FormatsState, StreamsAreReadAndWrittenInShortChunks) {
  ClapPlugin clap;
  Vst3Plugin vst3;
  const auto whole = clap.save_state();
  ASSERT_TRUE(whole);
  // One byte at a time splits the text at every possible place, 7 cuts it at uneven ones, and 4096
  // is the large-chunk case. Both formats must give the same bytes as the unchunked CLAP save, and
  // loading those bytes must not alter what the next round saves.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(clap.save_state(chunk), whole);
    EXPECT_EQ(vst3.save_state(chunk), whole);
    EXPECT_TRUE(clap.load_state(*whole, chunk));
    EXPECT_TRUE(vst3.load_state(*whole, chunk));
  }
}

// Refused states change nothing; a state with bad members keeps its good ones.
TEST(FormatsState, RefusesEmptyAndRandomStates) {
  // Noise from a fixed seed, so a failure repeats. The top byte of the state is used because the
  // low bits of such a generator repeat after short periods.
  std::string random(3000, '\0');
  std::uint32_t seed = 12345;
  for (char& c : random) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  // The third entry breaks off inside an object; the last two are valid JSON but not objects.
  const std::string refused[] = {"", random, "{\"version\":\"1.2.0\",\"params\":{", "[1,2,3]",
                                 "\"text\""};
  for (const Way way : {Way::ClapNotes, Way::Vst3}) {
    SCOPED_TRACE(way_name(way));
    auto driver = make_driver(way);
    ASSERT_TRUE(driver->activate(44100.0, 128));
    // Starting from moved values matters: a refused load that reset the instance to its defaults
    // would otherwise go unnoticed.
    const std::string before = changed_state(*driver);
    for (const std::string& bad : refused) {
      EXPECT_FALSE(driver->load_state(bad)) << bad.substr(0, 40);
      EXPECT_EQ(driver->save_state(), before);
    }
    // Malformed members are skipped; the valid part still loads.
    const std::string mixed =
        R"({"version":"9","params":{"tune":{"f32":"loud"},"dac":{"string":"sp1200"},"nope":{"f32":1},)"
        R"("bits":{"bool":true},"mono":{"bool":true}},"fields":{"editor-state":"{]"}})";
    // The load succeeds although tune has text where a number belongs, "nope" is no known
    // parameter and the editor state is malformed.
    EXPECT_TRUE(driver->load_state(mixed));
    const std::string after = driver->save_state().value_or("");
    EXPECT_NE(after.find(R"("dac":{"string":"sp1200"})"), std::string::npos) << after;
    EXPECT_NE(after.find(R"("mono":{"bool":true})"), std::string::npos) << after;
    // The mixed state does not mention play_mode, so the value set by changed_state has to survive
    // the load.
    EXPECT_NE(after.find(R"("play_mode":{"string":"oneshot"})"), std::string::npos) << after;
  }
}

// NaN fails both range comparisons and so comes out false, infinity exceeds FLT_MAX, and
// subnormals lie between zero and FLT_MIN. Zero of either sign passes.
bool clean(float v) {
  const float magnitude = std::fabs(v);
  return magnitude == 0.0f || (magnitude >= FLT_MIN && magnitude <= FLT_MAX);
}

// As validators check: any rate from 1 kHz to 768 kHz, any block size from 1 to
// 16384 changing from call to call, wild parameter values: never a NaN, an
// infinity or a subnormal.
TEST(FormatsOutput, NoNanInfinityOrSubnormalAtAnyRateOrBlockSize) {
  std::uint32_t seed = 99;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  for (const Way way : {Way::ClapNotes, Way::Vst3}) {
    for (const double rate : {1000.0, 7999.0, 44100.0, 192000.0, 768000.0}) {
      const Precision precision = rate == 44100.0 ? Precision::Double : Precision::Single;
      SCOPED_TRACE(std::string(way_name(way)) + " at " + std::to_string(rate) +
                   (precision == Precision::Double ? " in double precision" : ""));
      auto driver = make_driver(way, Source::Library, precision);
      ASSERT_TRUE(driver->activate(rate, 16384));
      std::vector<float> left(16384), right(16384);
      std::size_t rendered = 0;
      for (int call = 0; call < 24; ++call) {
        const std::uint32_t frames = call == 0       ? 16384
                                     : call % 5 == 0 ? 1
                                                     : 1 + next(call % 2 ? 16384 : 300);
        HostBlock block{frames, {}};
        for (int k = 0; k < 4; ++k) {
          block.events.push_back(note_on(next(frames), 24 + static_cast<int>(next(80)),
                                         1 + static_cast<int>(next(127))));
          block.events.push_back(note_off(next(frames), 24 + static_cast<int>(next(80))));
        }
        block.events.push_back(bend_to(next(frames), static_cast<int>(next(16384))));
        block.events.push_back(wheel_to(next(frames), static_cast<int>(next(128))));
        for (const ExpectedParam& p : kExpectedParams) {
          if (next(3) == 0)
            block.events.push_back(param(p.id, static_cast<float>(next(1001)) / 1000.0f));
        }
        std::fill(left.begin(), left.end(), NAN);
        std::fill(right.begin(), right.end(), NAN);
        driver->render(block, left.data(), right.data());
        for (std::uint32_t i = 0; i < frames; ++i) {
          ASSERT_TRUE(clean(left[i]) && clean(right[i]))
              << "call " << call << " sample " << i << ": " << left[i] << ", " << right[i];
        }
        rendered += frames;
      }
      EXPECT_GT(rendered, 16384u);
    }
  }
}

// The host's main thread changes and reads parameters and saves state while the
// audio thread processes with parameter events of its own.
TEST(FormatsThreads, MainThreadChangesWhileTheAudioThreadProcesses) {
  const clap_id tune = expected_numeric_id("tune");
  const clap_id cutoff = expected_numeric_id("cutoff");
  {
    ClapPlugin plugin;
    ASSERT_TRUE(plugin.activate(48000.0, 256));
    std::atomic<bool> done{false};
    std::thread audio([&] {
      std::vector<float> left(256), right(256);
      float* outputs[2] = {left.data(), right.data()};
      ClapEvents events;
      // 1500 blocks of 256 samples are 8 seconds of audio at 48 kHz, processed as fast as the
      // thread can go. Offsets stay within the block, and cutoff cycles from 0 to 0.95.
      for (int block = 0; block < 1500; ++block) {
        events.clear();
        events.note_on(static_cast<std::uint32_t>(block % 256), 40 + block % 40, 0.8);
        events.param_value(0, cutoff, (block % 20) / 20.0);
        plugin.process(outputs, 2, 256, events);
      }
      done = true;
    });
    int rounds = 0;
    // The minimum of 10 rounds covers an audio thread that finishes before this loop gets going.
    while (!done || rounds < 10) {
      EXPECT_TRUE(plugin.text(tune, plugin.value(tune)));
      EXPECT_TRUE(plugin.save_state());
      // Round 0 qualifies, so even the shortest run performs one load.
      if (rounds % 50 == 0) {
        const auto state = plugin.save_state();
        EXPECT_TRUE(plugin.load_state(*state));
      }
      ++rounds;
    }
    // Must come before the scope ends: the thread uses plugin and done by reference, and
    // destroying a joinable std::thread terminates the program.
    audio.join();
  }
  {
    Vst3Plugin plugin;
    ASSERT_TRUE(plugin.activate(48000.0, 256));
    std::atomic<bool> done{false};
    std::thread audio([&] {
      std::vector<float> left(256), right(256);
      float* outputs[2] = {left.data(), right.data()};
      EventList events;
      ParamChanges changes;
      for (int block = 0; block < 1500; ++block) {
        events.clear();
        changes.clear();
        events.note_on(block % 256, 40 + block % 40, 0.8f);
        changes.add(cutoff, 0, (block % 20) / 20.0);
        plugin.process(outputs, 2, 256, &events, &changes);
      }
      done = true;
    });
    vst::IEditController& c = plugin.controller();
    int rounds = 0;
    while (!done || rounds < 10) {
      // Here the main thread also writes, stepping tune through 0, 0.1 and so on to 1, while the
      // audio thread sends changes for cutoff only.
      EXPECT_EQ(c.setParamNormalized(tune, (rounds % 11) / 10.0), sb::kResultOk);
      EXPECT_TRUE(plugin.text(tune, c.getParamNormalized(tune)));
      EXPECT_TRUE(plugin.save_state());
      if (rounds % 50 == 0) {
        const auto state = plugin.save_state();
        EXPECT_TRUE(plugin.load_state(*state));
      }
      ++rounds;
    }
    audio.join();
    // With the audio thread joined nothing competes for tune, so the value must read back exactly;
    // 0.25 has an exact binary form, even as a float.
    EXPECT_EQ(c.setParamNormalized(tune, 0.25), sb::kResultOk);
    EXPECT_EQ(c.getParamNormalized(tune), 0.25);
  }
}

}  // namespace
}  // namespace zelvo::test
