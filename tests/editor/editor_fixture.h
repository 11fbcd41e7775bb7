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
#include "support/temp_dir.h"

namespace zelvo::test {

// A LOAD dialog that only counts how often it is shown.
class CountingDialog final : public platform::FileDialog {
 public:
  std::optional<std::filesystem::path> pick_file(const std::vector<platform::FileFilter>&,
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
sample::SharedSample sine_sample(const char* name = "sine.wav");

// An instance's editor with its handles, drawn in a headless context at 840 x 518.
// Loads decode nothing: each gives a short sample named after the file.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest();

  void frame();
  std::function<void()> body();
  // Clicks the middle of `rect`, then lets the double-click time pass.
  void click(const editor::Rect& rect, int button = 0);
  void publish(sample::SharedSample sample) { slot->publish(std::move(sample)); }
  void publish_slices(sample::SliceMarkers markers);

  std::shared_ptr<instrument::SamplerParams> params = std::make_shared<instrument::SamplerParams>();
  std::shared_ptr<sample::SampleSlot> slot = std::make_shared<sample::SampleSlot>(sine_sample());
  std::shared_ptr<instrument::FeedbackCells> feedback =
      std::make_shared<instrument::FeedbackCells>();
  instrument::SampleLoadQueue loads{slot, params->sample_path};
  std::shared_ptr<CountingDialog> dialog = std::make_shared<CountingDialog>();
  // The user's presets in a folder of the test's own.
  TempDir preset_home;
  std::filesystem::path preset_folder = preset_home / "Presets";
  editor::SamplerEditor editor{params, slot, feedback, loads, dialog, nullptr, preset_folder};
  std::unique_ptr<ImGuiHarness> ui;
  RecordingGestures gestures;
  params::EditorInput input;  // for the next frame only
  float window_zoom = 1.0f;   // the zoom the window draws at
  editor::MainLayout layout;
};

}  // namespace zelvo::test
