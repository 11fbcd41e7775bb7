#pragma once

#include <vector>

#include "params/param_gestures.h"

namespace zelvo {

// Passes the editor's gestures on to the host's and remembers the edits still
// open, so that a drag cut off by its window closing is still ended for the host.
class TrackedGestures final : public fw::ParamGestures {
 public:
  void attach(fw::ParamGestures& host) { host_ = &host; }

  void begin_edit(fw::Param& param) override;
  void set_normalized(fw::Param& param, float normalized) override;
  // Ends only an edit that is open.
  void end_edit(fw::Param& param) override;

  // Ends every open edit.
  void end_all();
  bool any_open() const { return !open_.empty(); }

 private:
  fw::ParamGestures* host_ = nullptr;
  std::vector<fw::Param*> open_;
};

}  // namespace zelvo
