// The Windows plug-ins against the Linux engine: the renders of
// linux_reference_renders.tsv, made at build time by a Linux zelvo, played again
// through the Windows CLAP and VST3 plug-ins with the same notes in the same blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/instrument_drivers.h"
#include "support/sound_file.h"
#include "support/windows_paths.h"

namespace zelvo::test {

using namespace zelvo::platform;

namespace {

constexpr double kRate = 44100.0;  // zelvo's defaults
constexpr std::uint32_t kBlock = 512;

struct Scenario {
  std::string name;
  std::string params;
  std::string notes;
  bool same_bits = true;
};

std::filesystem::path reference_dir() {
  return std::filesystem::path(wide_text(beside_program(ZELVO_LINUX_REFERENCE_DIR)));
}

std::vector<Scenario> scenarios() {
  std::ifstream table(reference_dir() / "renders.tsv");
  std::vector<Scenario> out;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    Scenario s;
    std::string expect;
    std::getline(fields, s.name, '\t');
    std::getline(fields, s.params, '\t');
    std::getline(fields, s.notes, '\t');
    std::getline(fields, expect, '\t');
    s.same_bits = expect == "same";
    out.push_back(s);
  }
  return out;
}

// Left and right of a float WAV, one after the other.
std::vector<float> read_reference(const std::string& name, std::size_t& frames) {
  SF_INFO info{};
  SNDFILE* file = open_sound_file(reference_dir() / (name + ".wav"), SFM_READ, &info);
  if (file == nullptr) return {};
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * 2);
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  frames = static_cast<std::size_t>(info.frames);
  std::vector<float> channels(interleaved.size());
  for (std::size_t i = 0; i < frames; ++i) {
    channels[i] = interleaved[2 * i];
    channels[frames + i] = interleaved[2 * i + 1];
  }
  return channels;
}

struct TimedNote {
  std::int64_t frame;
  HostEvent event;
};

// zelvo's --note N:T:D:V: a note-on at round(T x rate), its note-off at
// round((T + D) x rate), in that order, stably sorted by frame.
std::vector<TimedNote> timed_notes(const std::string& notes) {
  std::vector<TimedNote> out;
  std::stringstream words(notes);
  for (std::string word; words >> word;) {
    int note = 0;
    double start = 0.0, duration = 0.0, velocity = 1.0;
    char colon = 0;
    std::stringstream parts(word);
    parts >> note >> colon >> start >> colon >> duration >> colon >> velocity;
    const auto frame = [](double seconds) {
      return static_cast<std::int64_t>(std::round(seconds * kRate));
    };
    out.push_back({frame(start), {HostEvent::Kind::NoteOn, 0, note, static_cast<float>(velocity)}});
    out.push_back({frame(start + duration), {HostEvent::Kind::NoteOff, 0, note}});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimedNote& a, const TimedNote& b) { return a.frame < b.frame; });
  return out;
}

// The render as zelvo makes it: blocks of 512 frames, the last one shorter.
std::vector<HostBlock> blocks_for(const std::vector<TimedNote>& notes, std::size_t frames) {
  std::vector<HostBlock> blocks;
  std::size_t next = 0;
  for (std::size_t first = 0; first < frames; first += kBlock) {
    HostBlock block{static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, frames - first)), {}};
    while (next < notes.size() &&
           notes[next].frame < static_cast<std::int64_t>(first + block.frames)) {
      HostEvent event = notes[next++].event;
      event.offset =
          static_cast<std::uint32_t>(static_cast<std::size_t>(notes[next - 1].frame) - first);
      block.events.push_back(event);
    }
    blocks.push_back(block);
  }
  return blocks;
}

TEST(LinuxReference, WindowsPluginsPlayTheLinuxEngineBits) {
  const std::vector<Scenario> all = scenarios();
  ASSERT_FALSE(all.empty()) << "no reference renders in " << reference_dir().string();
  for (const Scenario& s : all) {
    std::size_t frames = 0;
    const std::vector<float> expected = read_reference(s.name, frames);
    ASSERT_GT(frames, 0u) << s.name;
    const std::vector<HostBlock> blocks = blocks_for(timed_notes(s.notes), frames);
    for (const Way way : {Way::ClapNotes, Way::Vst3}) {
      SCOPED_TRACE(s.name + " through " + way_name(way));
      auto driver = make_driver(way);
      ASSERT_TRUE(driver->load_state("{\"params\":" + s.params + "}"));
      ASSERT_TRUE(driver->activate(kRate, kBlock));
      const std::vector<float> per_block = render_all(*driver, blocks);
      ASSERT_EQ(per_block.size(), expected.size());
      // render_all gives left then right per block; the reference whole channels.
      std::size_t differences = 0;
      float largest = 0.0f;
      for (std::size_t first = 0, at = 0; first < frames; first += kBlock) {
        const std::size_t n = std::min<std::size_t>(kBlock, frames - first);
        for (std::size_t channel = 0; channel < 2; ++channel) {
          for (std::size_t i = 0; i < n; ++i, ++at) {
            const float want = expected[channel * frames + first + i];
            const float got = per_block[at];
            if (std::bit_cast<std::uint32_t>(want) != std::bit_cast<std::uint32_t>(got)) {
              ++differences;
            }
            largest = std::max(largest, std::fabs(want - got));
          }
        }
      }
      if (s.same_bits) {
        EXPECT_EQ(differences, 0u) << "largest difference " << largest;
      } else {
        // One float ulp more or less in a coefficient, carried through the filter
        // and the converter's quantisation.
        EXPECT_LT(largest, 1e-3f) << differences << " samples differ";
        RecordProperty(s.name + "_differing_samples", static_cast<int>(differences));
        std::printf("%s through %s: %zu of %zu samples differ, by at most %g\n", s.name.c_str(),
                    way_name(way), differences, per_block.size(), static_cast<double>(largest));
      }
    }
  }
}

}  // namespace
}  // namespace zelvo::test
