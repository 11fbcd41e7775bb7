#pragma once

#include "params/plugin.h"

namespace fw::clap {

// The three functions behind a library's `clap_entry`, for the one plug-in it holds.
bool entry_init(const char* plugin_path);
void entry_deinit();
const void* entry_get_factory(const PluginInfo& info, const char* factory_id);

}  // namespace fw::clap
