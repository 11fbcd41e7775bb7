/*
 * Runs a CLAP preset provider the way a host would and records what it reports. The provider calls
 * back through two C tables of function pointers, whose data pointers both lead to one Crawler.
 * During init, the indexer callbacks collect file extensions and locations. Afterwards each
 * location is queried, a directory file by file, and the receiver callbacks append presets to the
 * same result. Locations therefore have to be declared before the queries start, and the
 * extensions before a folder is walked.
 */
#include "hosts/clap_preset_crawl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zelvo::test {
namespace {

std::string text_of(const char* text) { return text != nullptr ? text : ""; }

// The indexer's and the receiver's data: what the provider tells, in order.
struct Crawler {
  ClapPresetCrawl crawl;
  // The location get_metadata is asked about, for the presets it tells of.
  std::uint32_t kind = 0;
  std::optional<std::string> location;

  // The callbacks receive const tables, but the object behind the data pointer was created
  // non-const, so casting const away and writing to it is well defined.
  static Crawler& of(const void* data) { return *static_cast<Crawler*>(const_cast<void*>(data)); }

  static bool declare_filetype(const clap_preset_discovery_indexer_t* indexer,
                               const clap_preset_discovery_filetype_t* type) {
    of(indexer->indexer_data).crawl.file_extensions.push_back(text_of(type->file_extension));
    return true;
  }
  static bool declare_location(const clap_preset_discovery_indexer_t* indexer,
                               const clap_preset_discovery_location_t* where) {
    std::optional<std::string> location;
    // A null pointer stays nullopt rather than becoming an empty string, so that ask can later
    // hand the provider a null again.
    if (where->location != nullptr) location = where->location;
    of(indexer->indexer_data)
        .crawl.locations.push_back({where->flags, text_of(where->name), where->kind, location});
    return true;
  }
  static bool declare_soundpack(const clap_preset_discovery_indexer_t*,
                                const clap_preset_discovery_soundpack_t*) {
    // Accepted so that the provider carries on, but not recorded.
    return true;
  }
  static const void* indexer_extension(const clap_preset_discovery_indexer_t*, const char*) {
    return nullptr;
  }

  // The preset begun most recently. begin_preset must have run first, because back() needs a
  // non-empty vector.
  static ClapCrawledPreset& last(const clap_preset_discovery_metadata_receiver_t* receiver) {
    return of(receiver->receiver_data).crawl.presets.back();
  }
  static void on_error(const clap_preset_discovery_metadata_receiver_t* receiver, int32_t,
                       const char* message) {
    of(receiver->receiver_data).crawl.errors.push_back(text_of(message));
  }
  static bool begin_preset(const clap_preset_discovery_metadata_receiver_t* receiver,
                           const char* name, const char* load_key) {
    Crawler& self = of(receiver->receiver_data);
    std::optional<std::string> key;
    if (load_key != nullptr) key = load_key;
    // The plug-in IDs and creation time start empty and are filled in by later callbacks through
    // last(). Kind and location come from the query in progress.
    self.crawl.presets.push_back({self.kind, self.location, key, text_of(name), {}, 0});
    return true;
  }
  static void add_plugin_id(const clap_preset_discovery_metadata_receiver_t* receiver,
                            const clap_universal_plugin_id_t* id) {
    last(receiver).plugin_ids.push_back(text_of(id->abi) + ":" + text_of(id->id));
  }
  static void set_timestamps(const clap_preset_discovery_metadata_receiver_t* receiver,
                             clap_timestamp_t created, clap_timestamp_t) {
    // The second timestamp is dropped.
    last(receiver).created = created;
  }
  static void ignore_text(const clap_preset_discovery_metadata_receiver_t*, const char*) {}
  static void ignore_flags(const clap_preset_discovery_metadata_receiver_t*, uint32_t) {}
  static void ignore_pair(const clap_preset_discovery_metadata_receiver_t*, const char*,
                          const char*) {}

  // Sets kind and location before calling the provider, since begin_preset copies them into each
  // preset reported during the call.
  void ask(const clap_preset_discovery_provider_t& provider, std::uint32_t location_kind,
           std::optional<std::string> path) {
    kind = location_kind;
    location = std::move(path);
    // Positional, so the order must match the ABI struct: the same ignore_text fills several
    // different slots. The table lives on the stack, for this one call only.
    const clap_preset_discovery_metadata_receiver_t receiver{
        this,         &on_error,    &begin_preset,   &add_plugin_id, &ignore_text, &ignore_flags,
        &ignore_text, &ignore_text, &set_timestamps, &ignore_text,   &ignore_pair};
    // Points into the member, which stays unchanged while the provider uses it.
    const char* where = location ? location->c_str() : nullptr;
    if (!provider.get_metadata(&provider, kind, where, &receiver)) {
      crawl.errors.push_back("get_metadata refused " + location.value_or("the plug-in"));
    }
  }

  // A folder's files with a declared extension, and the folder's folders.
  void walk(const clap_preset_discovery_provider_t& provider, const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that cannot be opened sets error and the loop body never runs. A failed increment
    // ends the walk but keeps the presets found so far. Directory order is unspecified, so presets
    // from a folder come in no fixed order.
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error)) {
      // An error here skips just this entry, because the increment that follows overwrites the
      // error code.
      if (!entry->is_regular_file(error)) continue;
      const std::string extension = entry->path().extension().string();
      // extension() keeps the dot and declared extensions are compared without one: a declared
      // "abc" matches "kit.abc" but not "kit.ABC".
      const bool wanted =
          std::any_of(crawl.file_extensions.begin(), crawl.file_extensions.end(),
                      [&](const std::string& declared) { return "." + declared == extension; });
      if (wanted) ask(provider, CLAP_PRESET_DISCOVERY_LOCATION_FILE, entry->path().string());
    }
  }
};

}  // namespace

ClapPresetCrawl crawl_clap_presets(const clap_preset_discovery_factory_t& factory,
                                   const char* provider_id) {
  Crawler crawler;
  // The provider may keep this pointer, so the indexer and the crawler both outlive it: destroy
  // runs before they go out of scope.
  const clap_preset_discovery_indexer_t indexer{CLAP_VERSION_INIT,
                                                "zelvo test indexer",
                                                "Taluvane",
                                                "https://taluvane.example",
                                                "1.0",
                                                &crawler,
                                                &Crawler::declare_filetype,
                                                &Crawler::declare_location,
                                                &Crawler::declare_soundpack,
                                                &Crawler::indexer_extension};
  const clap_preset_discovery_provider_t* provider =
      factory.create(&factory, &indexer, provider_id);
  // No provider gives an empty result with initialized still false.
  if (provider == nullptr) return crawler.crawl;
  // The declare callbacks fire inside this call and fill the crawler.
  crawler.crawl.initialized = provider->init(provider);
  // A copy, so that a declaration made during a query cannot reallocate the vector being iterated.
  const std::vector<ClapPresetLocation> locations = crawler.crawl.locations;
  // After a failed init nothing is queried, though whatever was declared stays in the result.
  for (const ClapPresetLocation& location :
       crawler.crawl.initialized ? locations : decltype(locations){}) {
    std::error_code error;
    // A path that is missing or cannot be checked counts as no directory and goes to the provider
    // as it is, so a refusal shows up in errors.
    if (location.kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location.location &&
        std::filesystem::is_directory(*location.location, error)) {
      crawler.walk(*provider, *location.location);
    } else {
      crawler.ask(*provider, location.kind, location.location);
    }
  }
  provider->destroy(provider);
  return crawler.crawl;
}

}  // namespace zelvo::test
