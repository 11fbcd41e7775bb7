// Loads, restores, the editor and the audio thread all at once; meant to run under
// ThreadSanitizer as well as in the normal build.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/load_flow.h"
#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "loading_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::instrument {

using namespace zelvo::editor;
using namespace zelvo::sample;

namespace {

// The main thread issues twelve load and restore requests while one thread renders blocks and
// another does the editor's polling. Both loops run until stop is set, and the checks at the end
// look only at what the last request left behind.
TEST(LoadingThreads, LoadsRestoresTheEditorAndTheAudioThreadRunTogether) {
  test::TempDir dir;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir / ("loop" + std::to_string(i) + ".wav"));
    ASSERT_EQ(test::write_hits_file(files.back(), 0.2 + 0.1 * i, 1 + i), "");
  }
  SamplerEngine plugin;
  plugin.initialize(44100.0f, 128);
  LoadFlow editor(plugin.loads(), nullptr);
  std::atomic<bool> stop{false};

  std::thread audio([&] {
    std::vector<float> left(128), right(128);
    float* channels[2] = {left.data(), right.data()};
    std::vector<params::NoteEvent> events;
    // A block gets at most one event, as block % 8 cannot be 0 and 5 at once, so push_back never
    // allocates inside the loop.
    events.reserve(4);
    for (std::uint32_t block = 0; !stop.load(); ++block) {
      events.clear();
      // The note changes once in eight blocks, so the note-off at block 5 names the note started
      // at block 0: blocks 8 and 13 both give 49.
      const auto note = static_cast<std::uint8_t>(48 + (block / 8) % 24);
      if (block % 8 == 0) events.push_back(params::NoteEvent::note_on(3, note, 0.8f));
      if (block % 8 == 5) events.push_back(params::NoteEvent::note_off(0, note));
      plugin.process(channels, 2, 128, events);
    }
  });
  std::thread gui([&] {
    while (!stop.load()) {
      plugin.slot()->drain_retired();
      const SharedSample shown = plugin.slot()->display();
      // The volatile target forces a real read of the sample's data, which the compiler could
      // otherwise drop.
      volatile float bin = shown->overview()[0];
      (void)bin;
      const std::string status = editor.status()->text();
      (void)plugin.feedback()->playhead.load();
      plugin.params()->editor_state->set(900, 600);
      std::this_thread::yield();
    }
  });

  // Loads and restores supersede each other; the last request is a load.
  constexpr int kJobs = 12;
  // The last pass has i = 11: 11 % 3 is 2, so it is a load, and of files[2].
  for (int i = 0; i < kJobs; ++i) {
    const auto& file = files[static_cast<std::size_t>(i) % files.size()];
    if (i % 3 == 1) {
      plugin.loads().restore(file);
    } else {
      editor.load(file);
    }
    // The host saves and automates while the loads run.
    const std::string state = save_state(plugin);
    EXPECT_FALSE(state.empty());
    plugin.params()->cutoff.set_normalized(static_cast<float>(i) / kJobs);
  }
  // Waiting comes before stop, so the other two threads keep running while loads are pending.
  plugin.loads().wait_until_idle();
  stop.store(true);
  audio.join();
  gui.join();

  // rfind with position 0 tests for a prefix, leaving out the length and slice count that follow
  // the name.
  EXPECT_EQ(editor.status()->text().rfind("LOADED loop2.wav", 0), 0u) << editor.status()->text();
  EXPECT_EQ(plugin.slot()->display()->name(), "loop2.wav");
  EXPECT_EQ(plugin.params()->sample_path->get(), files[2].string());
}

}  // namespace
}  // namespace zelvo::instrument
