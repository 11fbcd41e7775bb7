#pragma once

#include <memory>

#include "editor/load_flow.h"
#include "framework/editor.h"
#include "platform/file_dialog.h"
#include "plugin/feedback_cells.h"
#include "plugin/sample_load_queue.h"
#include "plugin/sampler_params.h"
#include "sample/sample_slot.h"

namespace zelvo {

// The instrument's editor object, made once per instance: the shared handles it
// draws from and writes to, and what it keeps for the instance's whole life. It
// goes before the engine, whose loads it queues.
class SamplerEditor final : public fw::Editor {
 public:
  SamplerEditor(std::shared_ptr<SamplerParams> params, std::shared_ptr<SampleSlot> slot,
                std::shared_ptr<FeedbackCells> feedback, SampleLoadQueue& loads)
      : params_(std::move(params)),
        slot_(std::move(slot)),
        feedback_(std::move(feedback)),
        loading_(loads, fw::make_system_file_dialog()) {}

  LoadFlow& loading() { return loading_; }

  fw::EditorSize& size() override { return *params_->editor_state; }
  fw::EditorSize::Size min_size() const override { return {760, 480}; }
  void setup(float) override {}
  std::chrono::milliseconds frame(const fw::EditorInput&, fw::ParamGestures&) override {
    return std::chrono::milliseconds(16);
  }

 private:
  std::shared_ptr<SamplerParams> params_;
  std::shared_ptr<SampleSlot> slot_;
  std::shared_ptr<FeedbackCells> feedback_;
  LoadFlow loading_;
};

}  // namespace zelvo
