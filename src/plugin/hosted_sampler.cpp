/*
 * Saves and restores the engine's state as text, reducing a load's result to whether it was
 * accepted.
 */
#include "plugin/hosted_sampler.h"

#include "plugin/sampler_state.h"

namespace zelvo {

std::string HostedSampler::save_state() const { return zelvo::save_state(engine_); }

bool HostedSampler::load_state(std::string_view text) {
  return zelvo::load_state(engine_, text).accepted;
}

}  // namespace zelvo
