#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "editor/main_layout.h"
#include "editor/sampler_editor.h"
#include "imgui_harness.h"
#include "instrument/feedback_cells.h"
#include "instrument/sample_load_queue.h"
#include "instrument/sampler_params.h"
#include "sample/sample_slot.h"

namespace zelvo::test {

// A LOAD dialog that only counts how often it is shown.
class CountingDialog final : public fw::FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<fw::FileFilter>&,
                                                 const std::filesystem::path& folder,
                                                 std::stop_token) override {
    {
      std::lock_guard lock(mutex);
      folders.push_back(folder);
    }
    ++shown;
    return std::nullopt;
  }
  std::atomic<int> shown{0};
  std::mutex mutex;
  std::vector<std::filesystem::path> folders;  // where each dialog opened
};

// One second of a 440 Hz sine at half scale, stereo: pitch A4, peak 0.5.
SharedSample sine_sample(const char* name = "sine.wav");

// An instance's editor with its handles, drawn in a headless context at 840 x 518.
// Loads decode nothing: each gives a short sample named after the file.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest();

  void frame();
  std::function<void()> body();
  // Clicks the middle of `rect`, then lets the double-click time pass.
  void click(const Rect& rect, int button = 0);
  void publish(SharedSample sample) { slot->publish(std::move(sample)); }
  void publish_slices(SliceMarkers markers);

  std::shared_ptr<SamplerParams> params = std::make_shared<SamplerParams>();
  std::shared_ptr<SampleSlot> slot = std::make_shared<SampleSlot>(sine_sample());
  std::shared_ptr<FeedbackCells> feedback = std::make_shared<FeedbackCells>();
  SampleLoadQueue loads{slot, params->sample_path};
  std::shared_ptr<CountingDialog> dialog = std::make_shared<CountingDialog>();
  SamplerEditor editor{params, slot, feedback, loads, dialog};
  std::unique_ptr<ImGuiHarness> ui;
  RecordingGestures gestures;
  fw::EditorInput input;  // for the next frame only
  float window_zoom = 1.0f;  // the zoom the window draws at
  MainLayout layout;
};

}  // namespace zelvo::test
