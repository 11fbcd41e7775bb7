#pragma once

#include "params/plugin.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace zelvo::formats::vst3 {

// The factory behind a library's GetPluginFactory, for the one plug-in it holds.
// It lives as long as the library; host references do not end it.
Steinberg::IPluginFactory* plugin_factory(const params::PluginInfo& info);

}  // namespace zelvo::formats::vst3
