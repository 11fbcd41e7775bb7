// The library's entry points, the only symbols it exports: CLAP's `clap_entry`
// and VST3's GetPluginFactory with the platform's module functions.

#include "clap/entry.h"
#include "formats/clap_entry.h"
#include "formats/vst3_factory.h"
#include "plugin/plugin_description.h"

extern "C" {

// Declared for export in clap/entry.h.
const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    [](const char* plugin_path) { return zelvo::formats::clap::entry_init(plugin_path); },
    [] { zelvo::formats::clap::entry_deinit(); },
    [](const char* factory_id) {
      return zelvo::formats::clap::entry_get_factory(zelvo::plugin::plugin_info(), factory_id);
    },
};

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  return zelvo::formats::vst3::plugin_factory(zelvo::plugin::plugin_info());
}

#if defined(_WIN32)
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }
SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
#endif

}  // extern "C"
