/*
 * Gives tests the CLAP and VST3 factories linked into the program, and casts the instances they
 * make back to their own types to reach core and parameters.
 */
#include "hosts/in_process.h"

#include "formats/clap_entry.h"
#include "formats/clap_instance.h"
#include "formats/vst3_component.h"
#include "formats/vst3_factory.h"
#include "plugin/plugin_description.h"
#include "plugin/sampler_plugin.h"

namespace zelvo::test {

using namespace zelvo::instrument;
using namespace zelvo::plugin;

const clap_plugin_factory_t* in_process_clap_factory() {
  return static_cast<const clap_plugin_factory_t*>(
      formats::clap::entry_get_factory(plugin_info(), CLAP_PLUGIN_FACTORY_ID));
}

sb::IPluginFactory* in_process_vst3_factory() {
  return formats::vst3::plugin_factory(plugin_info());
}

formats::InstanceCore& core_of(const ClapPlugin& plugin) {
  return formats::clap::ClapInstance::of(plugin.raw()).core();
}

formats::InstanceCore& core_of(const Vst3Plugin& plugin) {
  // The component is the first interface of the wrapper's one object.
  return static_cast<formats::vst3::Component&>(plugin.component()).core();
}

// The core's plug-in must be a SamplerPlugin: the cast to a reference throws std::bad_cast for
// another type, as it has no null to return.
SamplerParams& sampler_params_of(formats::InstanceCore& core) {
  return dynamic_cast<SamplerPlugin&>(core.plugin()).sampler_params();
}

}  // namespace zelvo::test
