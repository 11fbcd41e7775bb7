/*
 * Gathers in one constant record what a host needs before it has an instance: the description, the
 * function that makes instances and a preset catalogue. The catalogue reads only the name and
 * creation time from a preset file; loading the preset itself goes through a plug-in instance. The
 * record has static storage, and plugin_info() hands out a reference to it.
 */
#include "plugin/plugin_description.h"

#include <memory>
#include <system_error>

#include "instrument/presets.h"
#include "instrument/sampler_state.h"
#include "instrument/user_presets.h"
#include "plugin/sampler_plugin.h"

namespace zelvo::plugin {

using base::kPluginVersion;

namespace {

// The nullptr ends the list: CLAP reads features up to it, so new entries go before it.
constexpr const char* kClapFeatures[] = {"instrument", "sampler", "stereo", nullptr};

const params::PluginDescription kDescription{
    .name = "Taluvane Zelvo",
    .vendor = "Taluvane",
    .version = kPluginVersion,
    .url = "https://taluvane.example",
    .email = "info@taluvane.example",
    .description =
        "Vintage Amiga/SP-1200/MPC-60 sampler with cyclic timestretch, auto-slicer, and Auto-Tune "
        "to C",
    .clap_id = "example.taluvane.zelvo",
    .clap_features = kClapFeatures,
    .vst3_class_id = {'q', 'o', 'r', 'T', 'l', 'v', 'n', 'e', 'Z', 'e', 'l', 'v', 'o', '0', '0',
                      '1'},
    .vst3_category = "Audio Module Class",
    .vst3_subcategories = "Instrument|Sampler",
    .output_channels = 2,
    .output_port_name = "Output",
    .note_input_name = "Note Input",
};

std::unique_ptr<params::Plugin> create_sampler() { return std::make_unique<SamplerPlugin>(); }

// The six factory presets and the user's folder, for hosts' preset browsers.
class SamplerPresets final : public params::PresetCatalog {
 public:
  std::span<const std::string_view> factory_presets() const override {
    return instrument::kPresetLabels;
  }

  std::optional<std::filesystem::path> user_folder() const override {
    std::optional<std::filesystem::path> folder = instrument::user_preset_folder();
    if (!folder) return std::nullopt;
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    // The outcome of create_directories is left aside because this check settles it: a folder that
    // existed already passes, and one that could not be made, or whose path names a file, gives
    // nullopt.
    if (!std::filesystem::is_directory(*folder, error)) return std::nullopt;
    return folder;
  }

  const char* file_extension() const override { return instrument::kPresetFileExtension; }

  std::variant<params::PresetFileInfo, std::string> read_file(
      const std::filesystem::path& path) const override {
    auto read = instrument::read_user_preset_info(path);
    if (auto* failure = std::get_if<instrument::PresetFailure>(&read)) {
      return std::move(failure->message);
    }
    auto& preset = std::get<instrument::UserPreset>(read);
    return params::PresetFileInfo{std::move(preset.name),
                                  instrument::seconds_since_epoch(preset.created)};
  }
};

const SamplerPresets kPresets;

// Comes last because objects in one source file are initialized in the order of their definitions,
// so kDescription and kPresets are ready when this is built.
const params::PluginInfo kInfo{kDescription, &create_sampler, &kPresets};

}  // namespace

const params::PluginInfo& plugin_info() { return kInfo; }

}  // namespace zelvo::plugin
