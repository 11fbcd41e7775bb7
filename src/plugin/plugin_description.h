#pragma once

#include "params/plugin.h"

namespace zelvo::plugin {

// The instrument as hosts see it, and how the format wrappers make instances.
const params::PluginInfo& plugin_info();

}  // namespace zelvo::plugin
