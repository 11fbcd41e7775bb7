#pragma once

#include "params/plugin.h"

namespace zelvo::formats::clap {

// The three functions behind a library's `clap_entry`, for the one plug-in it holds.
bool entry_init(const char* plugin_path);
void entry_deinit();
const void* entry_get_factory(const params::PluginInfo& info, const char* factory_id);

}  // namespace zelvo::formats::clap
