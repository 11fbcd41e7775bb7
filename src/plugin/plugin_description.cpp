#include "plugin/plugin_description.h"

#include <memory>

#include "instrument/sampler_state.h"
#include "plugin/sampler_plugin.h"

namespace zelvo::plugin {

using base::kPluginVersion;

namespace {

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

const params::PluginInfo kInfo{kDescription, &create_sampler};

}  // namespace

const params::PluginInfo& plugin_info() { return kInfo; }

}  // namespace zelvo::plugin
