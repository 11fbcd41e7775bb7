#pragma once

#include "params/plugin.h"

namespace zelvo {

// The instrument as hosts see it, and how the format wrappers make instances.
const fw::PluginInfo& plugin_info();

}  // namespace zelvo
