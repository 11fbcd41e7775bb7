#pragma once

#include "clap/plugin-factory.h"
#include "formats/instance_core.h"
#include "hosts/clap_host.h"
#include "hosts/vst3_host.h"
#include "instrument/sampler_params.h"

namespace zelvo::test {

// The format factories linked into the test itself, serving the same instrument
// as the built library. Instances they make can be reached from inside: their
// instance core, and through it the editor's gestures.
const clap_plugin_factory_t* in_process_clap_factory();
sb::IPluginFactory* in_process_vst3_factory();

// The core of an instance made by one of these factories.
formats::InstanceCore& core_of(const ClapPlugin& plugin);
formats::InstanceCore& core_of(const Vst3Plugin& plugin);

// The instrument's parameters behind a core, as the editor sees them.
instrument::SamplerParams& sampler_params_of(formats::InstanceCore& core);

}  // namespace zelvo::test
