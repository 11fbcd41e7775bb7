/*
 * Offers the plug-in's presets to a CLAP host that crawls them without an instance of the plug-in.
 * The host gets one static Factory and asks it for a Provider, a heap object tied to the host's
 * indexer. That provider's init declares a file type and the preset locations, and get_metadata
 * then answers for one location at a time, passing each preset to the host's receiver through
 * describe. init and get_metadata turn standard exceptions into false, since none may cross the C
 * interface. The host ends a provider with destroy.
 */
#include "formats/clap_preset_discovery.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <variant>

#include "platform/path_text.h"

namespace zelvo::formats::clap {

using params::PluginInfo;
using params::PresetCatalog;
using params::PresetFileInfo;

namespace {

// One indexer's provider. `clap` comes first, so that the pointer handed out
// leads back to the whole object.
struct Provider {
  clap_preset_discovery_provider_t clap;
  // Borrowed from the host; only init uses it.
  const clap_preset_discovery_indexer_t* indexer;
  // Borrowed from the PluginInfo and never null here: without a catalog there is no factory to
  // create a provider.
  const PresetCatalog* catalog;
  const char* plugin_id;
  std::string folder;  // the user folder as declared, for the calls that follow

  // Valid only for pointers that create returned. Casting const away is allowed because create
  // makes the object non-const, and init needs it to store the folder.
  static Provider& of(const clap_preset_discovery_provider_t* provider) {
    return *reinterpret_cast<Provider*>(const_cast<clap_preset_discovery_provider_t*>(provider));
  }

  static bool init(const clap_preset_discovery_provider_t* provider) {
    Provider& self = of(provider);
    const clap_preset_discovery_indexer_t* indexer = self.indexer;
    if (indexer->declare_filetype == nullptr || indexer->declare_location == nullptr) return false;
    try {
      // A local, like the locations below: the indexer can count on these structs only while the
      // call lasts.
      const clap_preset_discovery_filetype_t type{"Taluvane Zelvo preset", nullptr,
                                                  self.catalog->file_extension()};
      indexer->declare_filetype(indexer, &type);
      const clap_preset_discovery_location_t factory{
          CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory presets",
          CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
      indexer->declare_location(indexer, &factory);
      // Declared only where it exists: a host crawls and watches what it is told of.
      if (const auto folder = self.catalog->user_folder()) {
        self.folder = platform::path_bytes(*folder);
        const clap_preset_discovery_location_t user{
            CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "User presets",
            CLAP_PRESET_DISCOVERY_LOCATION_FILE, self.folder.c_str()};
        indexer->declare_location(indexer, &user);
      }
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // Frees the whole Provider, not just its clap member, so the pointer and the folder text are
  // dead afterwards.
  static void destroy(const clap_preset_discovery_provider_t* provider) { delete &of(provider); }

  // True means the location was read, even if the receiver stopped early; false means a missing
  // receiver, an unusable location, a file that could not be read or an exception.
  static bool get_metadata(const clap_preset_discovery_provider_t* provider, uint32_t location_kind,
                           const char* location,
                           const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (receiver == nullptr || receiver->begin_preset == nullptr) return false;
    const Provider& self = of(provider);
    try {
      // Factory presets live in the library, so the location argument is ignored here.
      if (location_kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        for (std::string_view name : self.catalog->factory_presets()) {
          // The name is the load key as well: NUL-terminated, as literals are.
          if (!self.describe(*receiver, name.data(), name.data(), 0)) break;
        }
        return true;
      }
      if (location_kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || location == nullptr) {
        return false;
      }
      const std::optional<std::filesystem::path> path = platform::path_from_bytes(location);
      if (!path) return false;
      auto info = self.catalog->read_file(*path);
      if (auto* error = std::get_if<std::string>(&info)) {
        // The failure is known only as text, so the system error number is 0.
        if (receiver->on_error != nullptr) receiver->on_error(receiver, 0, error->c_str());
        return false;
      }
      // A reference into info, which keeps the name alive through the describe call. A file
      // without a creation time passes 0, and describe then reports no timestamps.
      const PresetFileInfo& preset = std::get<PresetFileInfo>(info);
      // One preset a file: no load key.
      self.describe(*receiver, preset.name.c_str(), nullptr,
                    static_cast<std::uint64_t>(preset.created.value_or(0)));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // One preset's metadata; false when the receiver wants no more.
  bool describe(const clap_preset_discovery_metadata_receiver_t& receiver, const char* name,
                const char* load_key, std::uint64_t created) const {
    // Has to precede the other receiver calls, which belong to the preset it opens. get_metadata
    // has already checked this pointer; the optional ones are checked below.
    if (!receiver.begin_preset(&receiver, name, load_key)) return false;
    const clap_universal_plugin_id_t id{"clap", plugin_id};
    if (receiver.add_plugin_id != nullptr) receiver.add_plugin_id(&receiver, &id);
    if (created != 0 && receiver.set_timestamps != nullptr) {
      receiver.set_timestamps(&receiver, created, 0);
    }
    return true;
  }

  static const void* get_extension(const clap_preset_discovery_provider_t*, const char*) {
    return nullptr;
  }
};

// The factory of the library's one provider, with its descriptor.
struct Factory {
  // Must stay the first member: self casts the host's pointer straight back to the Factory.
  clap_preset_discovery_factory_t clap;
  const PluginInfo* info;
  std::string provider_id;
  std::string provider_name;
  clap_preset_discovery_provider_descriptor_t descriptor;

  // A clap_id of "a.b" gives the provider id "a.b.presets". The descriptor points into the two
  // strings, so they must be declared before it, and a Factory must not be copied or moved once
  // built.
  explicit Factory(const PluginInfo& plugin)
      : clap{&count, &descriptor_at, &create},
        info(&plugin),
        provider_id(std::string(plugin.description.clap_id) + ".presets"),
        provider_name(std::string(plugin.description.name) + " presets"),
        descriptor{CLAP_VERSION, provider_id.c_str(), provider_name.c_str(),
                   plugin.description.vendor} {}

  static const Factory& self(const clap_preset_discovery_factory_t* factory) {
    return *reinterpret_cast<const Factory*>(factory);
  }

  static uint32_t count(const clap_preset_discovery_factory_t*) { return 1; }

  static const clap_preset_discovery_provider_descriptor_t* descriptor_at(
      const clap_preset_discovery_factory_t* factory, uint32_t index) {
    return index == 0 ? &self(factory).descriptor : nullptr;
  }

  static const clap_preset_discovery_provider_t* create(
      const clap_preset_discovery_factory_t* factory,
      const clap_preset_discovery_indexer_t* indexer, const char* provider_id) {
    const Factory& f = self(factory);
    // The null test comes before the comparison because comparing a std::string with a null
    // pointer is undefined.
    if (indexer == nullptr || provider_id == nullptr || f.provider_id != provider_id) {
      return nullptr;
    }
    // A failed allocation gives null instead of an exception, which could not leave through the C
    // interface. The provider points at the static factory's descriptor and borrows everything
    // else but its folder.
    auto* provider =
        new (std::nothrow) Provider{{&f.descriptor, nullptr, &Provider::init, &Provider::destroy,
                                     &Provider::get_metadata, &Provider::get_extension},
                                    indexer,
                                    f.info->presets,
                                    f.info->description.clap_id,
                                    {}};
    if (provider == nullptr) return nullptr;
    provider->clap.provider_data = provider;
    return &provider->clap;
  }
};

}  // namespace

const clap_preset_discovery_factory_t* preset_discovery_factory(const PluginInfo& info) {
  if (info.presets == nullptr) return nullptr;
  // Built once, from the info of the first call, and thread-safe as a local static. It keeps a
  // pointer to that info, which must therefore live as long as the library is in use.
  static const Factory factory(info);
  return &factory.clap;
}

}  // namespace zelvo::formats::clap
