#pragma once

#include "formats/clap_presets_abi.h"
#include "params/plugin.h"

namespace zelvo::formats::clap {

// The library's preset discovery factory: one provider with two locations, the
// plug-in's factory presets (inside it, a load key per preset: its name) and the
// user's folder of preset files (one preset a file). Null for a plug-in without
// presets.
const clap_preset_discovery_factory_t* preset_discovery_factory(const params::PluginInfo& info);

}  // namespace zelvo::formats::clap
