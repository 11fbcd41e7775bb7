#pragma once

#include <vector>

#include "params/param_gestures.h"

namespace zelvo::editor {

// Passes the editor's gestures on to the host's and remembers the edits still
// open, so that a drag cut off by its window closing is still ended for the host.
class TrackedGestures final : public params::ParamGestures {
 public:
  void attach(params::ParamGestures& host) { host_ = &host; }

  void begin_edit(params::Param& param) override;
  void set_normalized(params::Param& param, float normalized) override;
  // Ends only an edit that is open.
  void end_edit(params::Param& param) override;

  // Ends every open edit.
  void end_all();
  bool any_open() const { return !open_.empty(); }

 private:
  params::ParamGestures* host_ = nullptr;
  std::vector<params::Param*> open_;
};

}  // namespace zelvo::editor
