/*
 * Gives the rest of the code one set of CLAP preset types, whether the installed headers have them
 * or not. In the fallback, a host walks from a factory to a provider, hands it an indexer to
 * declare locations to, and then a receiver for each location's presets; the preset-load structs
 * serve the later loading of a preset into a running instance. These structs cross a binary
 * boundary, so member order and types must not change. The assertions at the end stop the build if
 * either copy has another layout.
 */
#pragma once

// CLAP 1.2's preset discovery factory and preset-load extension. Copies of the
// CLAP headers from before 1.2 (DPF's 1.1.1) lack them; their ABI is declared
// here for those, and checked below against the layout CLAP fixes.
#if __has_include("clap/factory/preset-discovery.h") && __has_include("clap/ext/preset-load.h")
#include "clap/ext/preset-load.h"
#include "clap/factory/preset-discovery.h"
#else
#include <cstdint>

#include "clap/host.h"
#include "clap/plugin.h"
#include "clap/version.h"

extern "C" {

// Selects how a location string is read. It travels as uint32_t in the structs and calls below, so
// the numbers are part of the interface.
enum clap_preset_discovery_location_kind {
  CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,    // a file or folder; `location` is its path
  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,  // inside the plug-in; `location` is null
};

// Separate bits, so they can be combined: factory content that is also a favorite is 1 | 8 = 9.
enum clap_preset_discovery_flags {
  CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
  CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
  CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
  CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// Seconds since 1970; 0 when unknown.
typedef uint64_t clap_timestamp_t;

// Names the plug-in a preset is for, as an interface name and an id within that interface.
typedef struct clap_universal_plugin_id {
  const char* abi;  // "clap"
  const char* id;
} clap_universal_plugin_id_t;

// The host's side of one get_metadata call. Not thread-safe.
typedef struct clap_preset_discovery_metadata_receiver {
  // For the receiver's owner; a provider only passes the receiver pointer back with each call.
  void* receiver_data;
  // Reports a location that could not be read. The provider in clap_preset_discovery.cpp passes 0
  // as os_error when it has only a message.
  void(CLAP_ABI* on_error)(const struct clap_preset_discovery_metadata_receiver* receiver,
                           int32_t os_error, const char* error_message);
  // Before each preset's other calls; false: call no more.
  bool(CLAP_ABI* begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver,
                               const char* name, const char* load_key);
  // Applies to the preset opened by the last begin_preset, as do the calls after it.
  void(CLAP_ABI* add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                const clap_universal_plugin_id_t* plugin_id);
  void(CLAP_ABI* set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                   const char* soundpack_id);
  void(CLAP_ABI* set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver,
                            uint32_t flags);
  void(CLAP_ABI* add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver,
                              const char* creator);
  void(CLAP_ABI* set_description)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                  const char* description);
  // Either time may be 0 for unknown; describe in clap_preset_discovery.cpp gives a creation time
  // and 0 for the modification.
  void(CLAP_ABI* set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                 clap_timestamp_t creation_time,
                                 clap_timestamp_t modification_time);
  void(CLAP_ABI* add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver,
                              const char* feature);
  void(CLAP_ABI* add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                 const char* key, const char* value);
} clap_preset_discovery_metadata_receiver_t;

// Handed to declare_filetype to tell the indexer which files hold presets.
typedef struct clap_preset_discovery_filetype {
  const char* name;
  const char* description;     // may be null
  const char* file_extension;  // without the dot
} clap_preset_discovery_filetype_t;

// One place to look for presets. Its kind and location come back as the arguments of get_metadata,
// for a folder with the path of a file found in it.
typedef struct clap_preset_discovery_location {
  uint32_t flags;  // clap_preset_discovery_flags
  const char* name;
  uint32_t kind;  // clap_preset_discovery_location_kind
  const char* location;
} clap_preset_discovery_location_t;

// Describes a sound pack for declare_soundpack; the provider in clap_preset_discovery.cpp declares
// none.
typedef struct clap_preset_discovery_soundpack {
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  clap_timestamp_t release_timestamp;
} clap_preset_discovery_soundpack_t;

// Identifies a provider before one is created: the id is what the host passes to the factory's
// create.
typedef struct clap_preset_discovery_provider_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;  // may be null
} clap_preset_discovery_provider_descriptor_t;

// The provider's table of functions. An implementation may put this struct first in a larger
// object and cast back to it, as Provider does.
typedef struct clap_preset_discovery_provider {
  const clap_preset_discovery_provider_descriptor_t* desc;
  // For the provider's own use; the host leaves it alone.
  void* provider_data;
  // Declares the provider's locations, file types and sound packs.
  bool(CLAP_ABI* init)(const struct clap_preset_discovery_provider* provider);
  // Ends the provider; no call may follow it.
  void(CLAP_ABI* destroy)(const struct clap_preset_discovery_provider* provider);
  // Reads one location and reports its presets to the receiver before it returns.
  bool(CLAP_ABI* get_metadata)(const struct clap_preset_discovery_provider* provider,
                               uint32_t location_kind, const char* location,
                               const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
  const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_provider* provider,
                                       const char* extension_id);
} clap_preset_discovery_provider_t;

// The host's side of a provider's init: the provider calls the declare functions to say what
// should be crawled.
typedef struct clap_preset_discovery_indexer {
  clap_version_t clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // Belongs to the host, as receiver_data does in the receiver.
  void* indexer_data;
  bool(CLAP_ABI* declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_filetype_t* filetype);
  // Called once for each location, so a provider may declare several, such as its factory presets
  // and a user folder.
  bool(CLAP_ABI* declare_location)(const struct clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_location_t* location);
  bool(CLAP_ABI* declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                                    const clap_preset_discovery_soundpack_t* soundpack);
  const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_indexer* indexer,
                                       const char* extension_id);
} clap_preset_discovery_indexer_t;

// Every call may come from any thread.
typedef struct clap_preset_discovery_factory {
  // The number of providers; valid indices for get_descriptor run from 0 to one less.
  uint32_t(CLAP_ABI* count)(const struct clap_preset_discovery_factory* factory);
  const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
      const struct clap_preset_discovery_factory* factory, uint32_t index);
  // Returns a new provider for this indexer, or null for an id the factory does not know. The
  // caller ends it with the provider's destroy.
  const clap_preset_discovery_provider_t*(CLAP_ABI* create)(
      const struct clap_preset_discovery_factory* factory,
      const clap_preset_discovery_indexer_t* indexer, const char* provider_id);
} clap_preset_discovery_factory_t;

// Loads a preset into an existing instance. The location and load key are those reported in
// discovery: a factory preset needs its key, while a file with a single preset has none.
typedef struct clap_plugin_preset_load {
  // [main-thread]
  bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind,
                                const char* location, const char* load_key);
} clap_plugin_preset_load_t;

// The host's half of preset loading, through which the plug-in reports how a load went.
typedef struct clap_host_preset_load {
  // [main-thread]
  void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key, int32_t os_error, const char* msg);
  // Repeats the location and key, so that the host can tell which preset is now in use.
  void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                         const char* load_key);
} clap_host_preset_load_t;

}  // extern "C"
#endif

#include <cstddef>

namespace zelvo::formats::clap {

// The stable ids, then the drafts' that hosts from before CLAP 1.2 ask for.
inline constexpr const char* kPresetDiscoveryFactoryIds[] = {
    "clap.preset-discovery-factory/2", "clap.preset-discovery-factory/draft-2"};
// The draft id has its marker before the slash here, not after it as in the factory's draft id, so
// neither can be derived from the other.
inline constexpr const char* kPresetLoadIds[] = {"clap.preset-load/2", "clap.preset-load.draft/2"};

// The layout CLAP fixes for 64-bit systems, whichever copy declared it.
static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit systems");
static_assert(sizeof(clap_universal_plugin_id_t) == 16);
// Eleven pointers of 8 bytes. The offsets below pin members by position: begin_preset is the
// third, so 2 * 8 = 16, and set_timestamps the ninth, so 8 * 8 = 64.
static_assert(sizeof(clap_preset_discovery_metadata_receiver_t) == 88);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, begin_preset) == 16);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_timestamps) == 64);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_extra_info) == 80);
static_assert(sizeof(clap_preset_discovery_filetype_t) == 24);
static_assert(offsetof(clap_preset_discovery_filetype_t, file_extension) == 16);
// Each 4-byte integer is followed by 4 bytes of padding, so that the pointer after it starts on a
// multiple of 8: flags at 0, name at 8, kind at 16, location at 24.
static_assert(sizeof(clap_preset_discovery_location_t) == 32);
static_assert(offsetof(clap_preset_discovery_location_t, name) == 8);
static_assert(offsetof(clap_preset_discovery_location_t, kind) == 16);
static_assert(offsetof(clap_preset_discovery_location_t, location) == 24);
// The 4-byte flags padded to 8, six pointers and the 8-byte timestamp: 8 + 48 + 8 = 64.
static_assert(sizeof(clap_preset_discovery_soundpack_t) == 64);
static_assert(offsetof(clap_preset_discovery_soundpack_t, release_timestamp) == 56);
// The version is three 32-bit numbers, 12 bytes, padded to 16 before the first pointer; three
// pointers then make 40.
static_assert(sizeof(clap_preset_discovery_provider_descriptor_t) == 40);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, id) == 16);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, vendor) == 32);
static_assert(sizeof(clap_preset_discovery_provider_t) == 48);
static_assert(offsetof(clap_preset_discovery_provider_t, init) == 16);
static_assert(offsetof(clap_preset_discovery_provider_t, get_metadata) == 32);
static_assert(offsetof(clap_preset_discovery_provider_t, get_extension) == 40);
// The padded version takes 16 bytes and nine pointers follow: 16 + 72 = 88.
static_assert(sizeof(clap_preset_discovery_indexer_t) == 88);
static_assert(offsetof(clap_preset_discovery_indexer_t, name) == 16);
static_assert(offsetof(clap_preset_discovery_indexer_t, indexer_data) == 48);
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_filetype) == 56);
static_assert(offsetof(clap_preset_discovery_indexer_t, get_extension) == 80);
// Three function pointers, with create last at 2 * 8 = 16.
static_assert(sizeof(clap_preset_discovery_factory_t) == 24);
static_assert(offsetof(clap_preset_discovery_factory_t, create) == 16);
static_assert(sizeof(clap_plugin_preset_load_t) == 8);
static_assert(sizeof(clap_host_preset_load_t) == 16);
static_assert(offsetof(clap_host_preset_load_t, loaded) == 8);

}  // namespace zelvo::formats::clap
