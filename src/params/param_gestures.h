#pragma once

#include "params/param.h"

namespace zelvo::params {

// How the editor changes a parameter: one begin / set / end gesture that the host
// records as automation. Inside a plug-in, InstanceCore::gestures() is the one
// that tells the host.
class ParamGestures {
 public:
  virtual ~ParamGestures() = default;
  virtual void begin_edit(Param& param) = 0;
  virtual void set_normalized(Param& param, float normalized) = 0;
  virtual void end_edit(Param& param) = 0;
};

// Applies gestures straight to the parameter values, with no host to tell
// (offline rendering, tests).
class DirectGestures final : public ParamGestures {
 public:
  void begin_edit(Param&) override {}
  void set_normalized(Param& param, float normalized) override { param.set_normalized(normalized); }
  void end_edit(Param&) override {}
};

}  // namespace zelvo::params
