// The built CLAP plug-in's presets as hosts' preset browsers (and clap-validator's
// three preset-discovery tests) reach them: the discovery factory and its
// provider, a crawl of its two locations, and every preset found loaded through
// clap.preset-load. The user's folder is one of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "editor/sampler_editor.h"
#include "hosts/clap_host.h"
#include "hosts/clap_preset_crawl.h"
#include "hosts/expected_params.h"
#include "hosts/in_process.h"
#include "instrument/preset_file.h"
#include "instrument/presets.h"
#include "instrument/sampler_params.h"
#include "instrument/user_presets.h"
#include "platform/path_text.h"
#include "support/user_data_home.h"

namespace zelvo::test {
namespace {

using formats::clap::kPresetDiscoveryFactoryIds;
using formats::clap::kPresetLoadIds;

constexpr const char* kProviderId = "example.taluvane.zelvo.presets";
// The same instant twice: this text goes into the saved file, and kCreatedSeconds is what the
// crawl must report for it. Midnight of that day is 1714521600 seconds after the epoch, and twelve
// hours add 43200.
constexpr const char* kCreated = "2024-05-01T12:00:00Z";
constexpr std::uint64_t kCreatedSeconds = 1714564800;

class ClapPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(clap_library().entry, nullptr) << clap_library().error;
    // Looked up under the first id; the first test checks that the other ids lead to this same
    // pointer.
    discovery = static_cast<const clap_preset_discovery_factory_t*>(
        clap_library().entry->get_factory(kPresetDiscoveryFactoryIds[0]));
    ASSERT_NE(discovery, nullptr);
  }
  // A preset another session saved: tune at `tune` semitones.
  void save_user_preset(const std::string& name, float tune) {
    // Goes through the instrument's own writer, so the file has the form the plug-in itself saves.
    // Values other than tune keep their defaults, and the name serves both as file name and as the
    // name inside the file.
    instrument::SamplerParams values;
    values.tune.set_plain(tune);
    const auto saved = instrument::save_user_preset(
        home.presets(), name, instrument::preset_file_text(values, {name, kCreated}), false);
    // The result is a variant, and holding a UserPreset is what shows that the file was written.
    ASSERT_TRUE(std::holds_alternative<instrument::UserPreset>(saved));
  }
  std::string folder() const { return platform::path_bytes(home.presets()); }

  UserDataHome home;
  const clap_preset_discovery_factory_t* discovery = nullptr;
};

TEST_F(ClapPresets, TheFactoryHasOneProviderUnderTheStableAndTheDraftId) {
  for (const char* id : kPresetDiscoveryFactoryIds) {
    EXPECT_EQ(clap_library().entry->get_factory(id), discovery) << id;
  }
  // The trailing space makes this a different id: factory ids have to match in full.
  EXPECT_EQ(clap_library().entry->get_factory("clap.preset-discovery-factory/2 "), nullptr);
  ASSERT_EQ(discovery->count(discovery), 1u);
  EXPECT_EQ(discovery->get_descriptor(discovery, 1), nullptr);
  const clap_preset_discovery_provider_descriptor_t* d = discovery->get_descriptor(discovery, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
  EXPECT_STREQ(d->id, kProviderId);
  EXPECT_STREQ(d->name, "Taluvane Zelvo presets");
  EXPECT_STREQ(d->vendor, "Taluvane");

  // The provider's own descriptor is the factory's (the validator's consistency test);
  // another id, or no indexer, makes none.
  const clap_preset_discovery_indexer_t indexer{};
  // The indexer's callbacks are all null here, so create must not call any of them; the provider
  // is destroyed again without init.
  const clap_preset_discovery_provider_t* provider = discovery->create(discovery, &indexer, d->id);
  ASSERT_NE(provider, nullptr);
  // Compared as pointers: the provider hands out the factory's descriptor and no copy of it.
  EXPECT_EQ(provider->desc, d);
  EXPECT_EQ(provider->get_extension(provider, "clap.anything"), nullptr);
  provider->destroy(provider);
  // This is the plug-in's id, which lacks the provider's .presets ending.
  EXPECT_EQ(discovery->create(discovery, &indexer, "example.taluvane.zelvo"), nullptr);
  EXPECT_EQ(discovery->create(discovery, nullptr, d->id), nullptr);
}

TEST_F(ClapPresets, ACrawlFindsTheFactoryPresetsAndTheUsersFilesEachWithAReason) {
  save_user_preset("Night Bass", 5.0f);
  // JSON cut off after a key, under the right extension, so the crawl has to open it and report
  // it. The text file beside it has another extension and must show up neither as a preset nor as
  // an error.
  std::ofstream(home.presets() / "broken.zelvopreset") << "{\"version\":";
  std::ofstream(home.presets() / "notes.txt") << "not a preset";

  const ClapPresetCrawl crawl = crawl_clap_presets(*discovery, kProviderId);
  ASSERT_TRUE(crawl.initialized);
  EXPECT_EQ(crawl.file_extensions, std::vector<std::string>{"zelvopreset"});
  ASSERT_EQ(crawl.locations.size(), 2u);
  EXPECT_EQ(crawl.locations[0].flags, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
  EXPECT_EQ(crawl.locations[0].kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
  // A location of the plug-in kind has no path, since its presets live inside the library and are
  // told apart by load key.
  EXPECT_FALSE(crawl.locations[0].location);
  EXPECT_EQ(crawl.locations[1].flags, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
  EXPECT_EQ(crawl.locations[1].kind, CLAP_PRESET_DISCOVERY_LOCATION_FILE);
  EXPECT_EQ(crawl.locations[1].location, folder());

  // One more than the factory presets: Night Bass counts, the broken file does not. The checks
  // below also rely on the order, factory presets first in label order and the user's file last.
  ASSERT_EQ(crawl.presets.size(), instrument::kPresetCount + 1);
  for (std::size_t i = 0; i < instrument::kPresetCount; ++i) {
    const ClapCrawledPreset& preset = crawl.presets[i];
    EXPECT_EQ(preset.kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ(preset.name, instrument::kPresetLabels[i]);
    EXPECT_EQ(preset.load_key, std::string(instrument::kPresetLabels[i]));
    // Plug-in ids are reported as the ABI's name, a colon and the id, as CLAP's universal plug-in
    // id has it.
    EXPECT_EQ(preset.plugin_ids, std::vector<std::string>{"clap:" + std::string(kClapId)});
  }
  const ClapCrawledPreset& user = crawl.presets.back();
  EXPECT_EQ(user.name, "Night Bass");
  EXPECT_EQ(user.location, platform::path_bytes(home.presets() / "Night Bass.zelvopreset"));
  EXPECT_FALSE(user.load_key) << "one preset a file";
  EXPECT_EQ(user.created, kCreatedSeconds);
  EXPECT_EQ(user.plugin_ids, std::vector<std::string>{"clap:" + std::string(kClapId)});

  // The broken file: its reason, and a refused get_metadata; the others still there.
  ASSERT_EQ(crawl.errors.size(), 2u);
  EXPECT_NE(crawl.errors[0].find("broken.zelvopreset: not a preset"), std::string::npos)
      << crawl.errors[0];
}

TEST_F(ClapPresets, TheUsersFolderIsMadeForHostsToCrawlAndWatch) {
  // The folder must be missing at the start, or finding it after the crawl would prove nothing.
  ASSERT_FALSE(std::filesystem::exists(home.presets()));
  const ClapPresetCrawl crawl = crawl_clap_presets(*discovery, kProviderId);
  ASSERT_EQ(crawl.locations.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_directory(home.presets()));
  // A folder just made and still empty is no error.
  EXPECT_TRUE(crawl.errors.empty());
}

// As the validator does: each preset the crawl found loads into one instance, the
// host hears of the new values and the instance still processes.
TEST_F(ClapPresets, EveryPresetTheCrawlFindsLoadsAndTheHostRescans) {
  save_user_preset("Night Bass", 5.0f);
  const ClapPresetCrawl crawl = crawl_clap_presets(*discovery, kProviderId);
  ASSERT_EQ(crawl.presets.size(), instrument::kPresetCount + 1);
  // One instance takes every preset in turn, so each load has to replace what the one before it
  // left.
  ClapPlugin plugin;
  ASSERT_TRUE(plugin.created());
  for (const char* id : kPresetLoadIds) {
    EXPECT_NE(plugin.raw()->get_extension(plugin.raw(), id), nullptr) << id;
  }
  // Used only for tune's mapping from semitones to the normalized scale; its values are not
  // compared.
  instrument::SamplerParams expected;
  const clap_id mono = expected_numeric_id("mono");
  const clap_id tune = expected_numeric_id("tune");
  for (const ClapCrawledPreset& preset : crawl.presets) {
    SCOPED_TRACE(preset.name);
    // Clears what the host has recorded, so that the error check below speaks of this load alone.
    plugin.host().forget();
    // A factory preset comes with a key and no location, a user's file with a location and no key;
    // the absent one is passed as null.
    const auto loaded =
        plugin.load_preset(preset.kind, preset.location ? preset.location->c_str() : nullptr,
                           preset.load_key ? preset.load_key->c_str() : nullptr);
    // Two questions: whether there was an answer at all, then whether that answer was true.
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(*loaded);
    EXPECT_TRUE(plugin.host().preset_errors().empty());
    if (preset.name == "808 SUB") {
      EXPECT_EQ(plugin.value(mono), 1.0);
    }
    if (preset.name == "Night Bass") {
      // The plug-in reports a double but the mapping works in float, so the value is narrowed
      // before the two are compared.
      EXPECT_FLOAT_EQ(static_cast<float>(plugin.value(tune)),
                      expected.tune.plain_to_normalized(5.0f));
    }
  }
  // The factory preset after the user's changed values again: the host rescanned.
  plugin.host().forget();
  ASSERT_TRUE(plugin.load_preset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "808 SUB"));
  const auto rescans = plugin.host().rescans();
  // One rescan for the whole load, and for values only: the parameter list itself stays as it was.
  ASSERT_EQ(rescans.size(), 1u);
  EXPECT_EQ(rescans[0], CLAP_PARAM_RESCAN_VALUES);
  std::vector<float> left(64), right(64);
  float* outputs[2] = {left.data(), right.data()};
  ASSERT_TRUE(plugin.activate(48000.0, 64));
  ClapEvents none;
  EXPECT_EQ(plugin.process(outputs, 2, 64, none), CLAP_PROCESS_CONTINUE);
}

TEST_F(ClapPresets, ALoadThatFailsTellsTheHostWhy) {
  std::filesystem::create_directories(home.presets());
  // These two strings own the text that the table's c_str pointers refer to, so they must outlive
  // the table.
  const std::string broken = platform::path_bytes(home.presets() / "broken.zelvopreset");
  std::ofstream(broken) << "[1, 2";
  const std::string gone = platform::path_bytes(home.presets() / "gone.zelvopreset");
  // Each row is one load that must fail. The first two name a file that is missing and one that
  // does not parse, the third an unknown key, and the last two a combination of kind, location and
  // key that fits no preset.
  const struct {
    std::uint32_t kind;
    const char* location;
    const char* load_key;
    const char* reason;
  } failures[] = {
      {CLAP_PRESET_DISCOVERY_LOCATION_FILE, gone.c_str(), nullptr, "Cannot read gone.zelvopreset"},
      {CLAP_PRESET_DISCOVERY_LOCATION_FILE, broken.c_str(), nullptr,
       "broken.zelvopreset: not a preset (not a JSON object)"},
      {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "NO SUCH PRESET",
       "No factory preset named NO SUCH PRESET"},
      {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr, "Unknown preset location"},
      {7, "anywhere", nullptr, "Unknown preset location"},
  };
  ClapPlugin plugin;
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.reason);
    plugin.host().forget();
    // The result is an optional, and comparing it with false passes only when it holds false; an
    // empty one fails the test.
    EXPECT_EQ(plugin.load_preset(failure.kind, failure.location, failure.load_key), false);
    const std::vector<std::string> errors = plugin.host().preset_errors();
    ASSERT_EQ(errors.size(), 1u);
    // Searched for as a part of the message, so the plug-in may put more text around the reason.
    EXPECT_NE(errors[0].find(failure.reason), std::string::npos) << errors[0];
    // A failed load must not send the host looking for new values.
    EXPECT_TRUE(plugin.host().rescans().empty());
  }
}

// A preset the host loads is the one the editor's USER control names, in either
// format (instances made in-process, where the editor can be reached).
TEST_F(ClapPresets, TheEditorNamesThePresetAHostLoaded) {
  // What the editor's preset control would show for the parameters as they are now. It compares
  // equal to false when no preset is named. The cast is to a reference, so an editor of another
  // type throws std::bad_cast and fails the test.
  const auto shown = [](formats::InstanceCore& core) {
    auto& editor = dynamic_cast<editor::SamplerEditor&>(core.editor());
    return editor.user_presets().memory->shown(sampler_params_of(core));
  };
  save_user_preset("Night Bass", 5.0f);
  // Made by the factory linked into the test, since core_of needs an instance whose C++ objects
  // the test can reach.
  ClapPlugin clap(kClapId, in_process_clap_factory());
  ASSERT_FALSE(shown(core_of(clap)));
  ASSERT_TRUE(clap.load_preset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "808 SUB"));
  EXPECT_EQ(shown(core_of(clap))->name, "808 SUB");
  const std::string file = platform::path_bytes(home.presets() / "Night Bass.zelvopreset");
  ASSERT_TRUE(clap.load_preset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), nullptr));
  EXPECT_EQ(shown(core_of(clap))->name, "Night Bass");
  EXPECT_FALSE(shown(core_of(clap))->changed);
  // The file holds tune at 5 semitones, so moving it to 0 must mark the preset as changed while
  // its name stays. The value is set on the instrument's parameters directly, without the host.
  sampler_params_of(core_of(clap)).tune.set_plain(0.0f);
  EXPECT_TRUE(shown(core_of(clap))->changed);

  Vst3Plugin vst3(kVst3ClassId, in_process_vst3_factory());
  // The program list is the last parameter of the controller, so its index is the count less one.
  // Normalized 1.0 is the end of its range and picks the list's last entry.
  const vst::ParamID program = vst3.info_at(vst3.controller().getParameterCount() - 1)->id;
  vst3.controller().setParamNormalized(program, 1.0);
  EXPECT_EQ(shown(core_of(vst3))->name, "CLEAN PAD");
}

}  // namespace
}  // namespace zelvo::test
