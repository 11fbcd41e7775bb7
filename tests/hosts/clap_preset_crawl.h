#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/clap_presets_abi.h"

namespace zelvo::test {

// What a provider declared and what its locations held.
struct ClapPresetLocation {
  std::uint32_t flags;
  std::string name;
  std::uint32_t kind;
  std::optional<std::string> location;  // none for the plug-in's own
};
struct ClapCrawledPreset {
  std::uint32_t kind;
  std::optional<std::string> location;  // the file's path, none inside the plug-in
  std::optional<std::string> load_key;
  std::string name;
  std::vector<std::string> plugin_ids;  // "abi:id"
  std::uint64_t created = 0;
};
struct ClapPresetCrawl {
  bool initialized = false;  // the provider was made and its init succeeded
  std::vector<std::string> file_extensions;
  std::vector<ClapPresetLocation> locations;
  std::vector<ClapCrawledPreset> presets;
  // on_error's messages, and a line for each get_metadata that answered false.
  std::vector<std::string> errors;
};

// A crawl as a host's indexer makes one (clap-validator's among them): the
// provider of `provider_id` made and initialized, each location it declared
// asked for its presets, a folder walked for the declared file extensions.
ClapPresetCrawl crawl_clap_presets(const clap_preset_discovery_factory_t& factory,
                                   const char* provider_id);

}  // namespace zelvo::test
