// Opens the instrument's editor through the CLAP plug-in in a host-made window,
// with a synthesized drum loop loaded and sliced and a note sounding, and saves a
// picture of it: `editor_screenshot OUT.png`. Run it in an X server
// (scripts/editor-screenshot.sh starts one).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "hosts/hosted_editor.h"
#include "params/json_text.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace {

using zelvo::test::AudioFormat;

constexpr int kRate = 44100;

// Two bars of kick, snare and hats at 170 BPM, stereo.
std::vector<float> drum_loop() {
  const double beat = 60.0 / 170.0;
  const auto frames = static_cast<std::size_t>(8 * beat * kRate);
  std::vector<float> stereo(frames * 2, 0.0f);
  std::uint32_t noise = 12345;
  const auto hit = [&](double at, double seconds, double pitch_hz, double tone, double hiss,
                       double pan) {
    const auto first = static_cast<std::size_t>(at * kRate);
    const auto length = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < length && first + i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::exp(-t / (seconds * 0.25));
      noise = noise * 1664525u + 1013904223u;
      const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
      const double sweep = pitch_hz * (1.0 + 2.0 * std::exp(-t * 40.0));
      const double v =
          envelope * (tone * std::sin(2.0 * std::numbers::pi * sweep * t) + hiss * white);
      stereo[2 * (first + i)] += static_cast<float>(v * (1.0 - pan));
      stereo[2 * (first + i) + 1] += static_cast<float>(v * (1.0 + pan));
    }
  };
  for (int step = 0; step < 16; ++step) {
    const double at = step * beat / 2.0;
    if (step % 8 == 0 || step == 10) hit(at, 0.30, 55.0, 0.9, 0.05, 0.0);
    if (step % 8 == 4 || step == 14) hit(at, 0.22, 190.0, 0.35, 0.55, 0.1);
    hit(at + beat / 4.0, 0.05, 0.0, 0.0, 0.18, -0.3);
  }
  return stereo;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: editor_screenshot OUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  zelvo::test::TempDir dir;
  const auto loop = dir / "Amen Break 170.wav";
  if (const std::string error =
          zelvo::test::write_audio_file(loop, AudioFormat::Wav, kRate, 2, drum_loop());
      !error.empty()) {
    std::fprintf(stderr, "cannot write the loop: %s\n", error.c_str());
    return 1;
  }
  // A project as a host reopens it: the loop, Slice mode, the SP-1200 profile, the
  // loop synced to its eight beats.
  const std::string project =
      R"({"params":{"play_mode":{"string":"slice"},"dac":{"string":"sp1200"},)"
      R"("bits":{"f32":12},"rate":{"f32":26040},"led":{"bool":false},"sync":{"string":"8"}},)"
      R"("fields":{"sample-path":)" +
      zelvo::params::json_quote(zelvo::params::json_quote(loop.string())) + "}}";

  auto editor = zelvo::test::HostedEditor::make(zelvo::test::Format::Clap);
  if (!editor->created() || !editor->activate() || !editor->load_state(project) ||
      !editor->open()) {
    std::fprintf(stderr, "the editor did not open\n");
    return 1;
  }
  // As a user resizes the host's window, when a size is asked for.
  if (argc == 4) {
    editor->host_resize(static_cast<std::uint32_t>(std::atoi(argv[2])),
                        static_cast<std::uint32_t>(std::atoi(argv[3])));
  }
  // The restore lands, then a slice plays, so that the meters and the playhead show.
  editor->pump(std::chrono::milliseconds(600));
  for (int block = 0; block < 12; ++block)
    editor->play(block == 0 ? std::optional<int>(50) : std::nullopt);
  editor->pump(std::chrono::milliseconds(100));
  const auto shot = editor->parent()->screenshot();
  if (!shot || !shot->save_png(argv[1])) {
    std::fprintf(stderr, "no picture taken\n");
    return 1;
  }
  std::printf("%s: %u x %u\n", argv[1], shot->width(), shot->height());
  return 0;
}
