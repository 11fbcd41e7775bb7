// One editor frame without a window or GL: the toolkit's new frame, everything the
// editor draws and handles, and the finished draw data, at the default 840 x 518,
// showing a 60 s stereo sample at zoom 16 in Slice mode with 16 markers, the
// pointer resting on the waveform. Target: a median under 0.3 ms. And the same
// frame compared with the one presented before, as every tick of an idle editor
// does.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/sampler_editor.h"
#include "editor_host/presented_frame.h"
#include "instrument/sample_load_queue.h"

namespace {

using namespace zelvo::dsp;
using namespace zelvo::editor;
using namespace zelvo::instrument;
using namespace zelvo::sample;

SharedSample minute_of_stereo() {
  const std::size_t frames = 44100 * 60;
  std::vector<float> left(frames), right(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto t = static_cast<float>(i) / 44100.0f;
    const float beat = std::exp(-8.0f * std::fmod(t, 0.5f));
    left[i] = beat * 0.8f * std::sin(2.0f * 3.14159265f * 110.0f * t);
    right[i] = beat * 0.6f * std::sin(2.0f * 3.14159265f * 165.0f * t);
  }
  SliceMarkers markers;
  for (int i = 0; i < 16; ++i) markers.push_back(static_cast<float>(i) / 16.0f);
  return std::make_shared<const SampleData>(
      SampleData("minute.wav", std::nullopt, 44100.0f, std::move(left), std::move(right))
          .with_slices(std::move(markers)));
}

// The editor at work, in a toolkit context of its own.
class BusyEditor {
 public:
  BusyEditor()
      : params_(std::make_shared<SamplerParams>()),
        slot_(std::make_shared<SampleSlot>(minute_of_stereo())),
        feedback_(std::make_shared<FeedbackCells>()),
        loads_(slot_, params_->sample_path),
        editor_(params_, slot_, feedback_, loads_, nullptr),
        context_(ImGui::CreateContext()) {
    params_->play_mode.set_plain(static_cast<float>(PlayMode::Slice));
    editor_.ui_state().zoom = 16.0f;
    editor_.ui_state().view_offset = 0.5f;
    feedback_->meter_left.store(0.7f);
    feedback_->meter_right.store(0.5f);
    feedback_->playhead.store(0.52f);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(840.0f, 518.0f);
    io.DeltaTime = 1.0f / 60.0f;
    editor_.setup(1.0f);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.MousePos = ImVec2(420.0f, 260.0f);
  }
  ~BusyEditor() { ImGui::DestroyContext(context_); }
  BusyEditor(const BusyEditor&) = delete;
  BusyEditor& operator=(const BusyEditor&) = delete;

  const ImDrawData& frame() {
    ImGui::NewFrame();
    editor_.frame(input_, gestures_);
    ImGui::Render();
    return *ImGui::GetDrawData();
  }

 private:
  std::shared_ptr<SamplerParams> params_;
  std::shared_ptr<SampleSlot> slot_;
  std::shared_ptr<FeedbackCells> feedback_;
  SampleLoadQueue loads_;
  SamplerEditor editor_;
  ImGuiContext* context_;
  zelvo::params::DirectGestures gestures_;
  const zelvo::params::EditorInput input_;
};

void BM_EditorFrame(benchmark::State& state) {
  BusyEditor editor;
  for (auto _ : state) benchmark::DoNotOptimize(editor.frame().TotalVtxCount);
}
BENCHMARK(BM_EditorFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_EditorFrameCompared(benchmark::State& state) {
  BusyEditor editor;
  zelvo::editor_host::PresentedFrame presented;
  presented.keep(editor.frame());
  int vertices = 0;
  for (auto _ : state) {
    const ImDrawData& frame = editor.frame();
    benchmark::DoNotOptimize(presented.same_as(frame));
    vertices = frame.TotalVtxCount;
  }
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_EditorFrameCompared)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
BENCHMARK_MAIN();
