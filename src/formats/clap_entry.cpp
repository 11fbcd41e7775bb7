/*
 * Answers a host's request for a factory by its id, with the plug-in factory built here or the one
 * for preset discovery. The plug-in factory is a C struct of function pointers, and its callbacks
 * find the plug-in's data again through the factory pointer the host passes back. create() turns
 * that data into a running instance and returns its C interface, or null when it refuses.
 */
#include "formats/clap_entry.h"

#include <cstring>
#include <exception>

#include "clap/plugin-factory.h"
#include "clap/version.h"
#include "formats/clap_instance.h"
#include "formats/clap_preset_discovery.h"

namespace zelvo::formats::clap {

using params::PluginDescription;
using params::PluginInfo;

namespace {

// The factory of the library's single plug-in. `clap` comes first, so that the
// host's factory pointer leads back to the whole object.
struct Factory {
  clap_plugin_factory_t clap;
  const PluginInfo* info;
  clap_plugin_descriptor_t descriptor;

  explicit Factory(const PluginInfo& plugin)
      : clap{&count, &descriptor_at, &create},
        info(&plugin),
        descriptor(describe(plugin.description)) {}

  // The descriptor holds pointers and no text, so the description's strings must live as long as
  // the factory. Fields not set here stay zero.
  static clap_plugin_descriptor_t describe(const PluginDescription& d) {
    clap_plugin_descriptor_t result{};
    result.clap_version = CLAP_VERSION;
    result.id = d.clap_id;
    result.name = d.name;
    result.vendor = d.vendor;
    result.url = d.url;
    result.manual_url = d.url;
    result.support_url = d.url;
    result.version = d.version;
    result.description = d.description;
    // The header's type lacks a const it would need; hosts only read the list.
    result.features = const_cast<const char**>(d.clap_features);
    return result;
  }

  static const Factory& self(const clap_plugin_factory_t* factory) {
    return *reinterpret_cast<const Factory*>(factory);
  }

  static uint32_t count(const clap_plugin_factory_t*) { return 1; }

  static const clap_plugin_descriptor_t* descriptor_at(const clap_plugin_factory_t* factory,
                                                       uint32_t index) {
    return index == 0 ? &self(factory).descriptor : nullptr;
  }

  static const clap_plugin_t* create(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                     const char* plugin_id) {
    const Factory& f = self(factory);
    // The null tests come first because the later ones read through both pointers.
    if (host == nullptr || plugin_id == nullptr ||
        !clap_version_is_compatible(host->clap_version) ||
        std::strcmp(plugin_id, f.descriptor.id) != 0) {
      return nullptr;
    }
    try {
      // Nothing here keeps the instance: from now on it is reached through the pointer the host
      // receives.
      auto* instance = new ClapInstance(host, &f.descriptor, f.info->description, f.info->presets,
                                        f.info->create());
      return instance->clap();
    } catch (const std::exception&) {
      return nullptr;
    }
  }
};

}  // namespace

bool entry_init(const char*) { return true; }

void entry_deinit() {}

const void* entry_get_factory(const PluginInfo& info, const char* factory_id) {
  if (factory_id == nullptr) return nullptr;
  if (std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) == 0) {
    // Built on the first request and kept until the library goes, as the host holds on to the
    // pointer. Later calls get this same object, whatever `info` they bring.
    static const Factory factory(info);
    return &factory.clap;
  }
  for (const char* id : kPresetDiscoveryFactoryIds) {
    if (std::strcmp(factory_id, id) == 0) return preset_discovery_factory(info);
  }
  return nullptr;
}

}  // namespace zelvo::formats::clap
