#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "params/editor.h"
#include "params/note_event.h"
#include "params/param.h"
#include "params/param_state.h"

namespace zelvo::params {

// What hosts are told about a plug-in, in both formats. Texts are NUL-terminated
// literals that live as long as the library.
struct PluginDescription {
  const char* name;
  const char* vendor;
  const char* version;
  const char* url;          // also the CLAP manual and support addresses
  const char* email;        // the VST3 factory's contact
  const char* description;  // CLAP

  const char* clap_id;
  const char* const* clap_features;  // ends with nullptr

  std::array<char, 16> vst3_class_id;
  const char* vst3_category;
  const char* vst3_subcategories;  // joined by '|'

  // One layout: no audio input, one main output (with two channels, the formats'
  // stereo layout).
  std::uint32_t output_channels;
  const char* output_port_name;
  const char* note_input_name;
};

// What a preset file says of itself, as hosts' preset browsers list it.
struct PresetFileInfo {
  std::string name;
  std::optional<std::int64_t> created;  // seconds since 1970
};

// The presets a plug-in shows hosts' preset browsers besides its state (CLAP's
// preset discovery, VST3's program list): its own, inside it, and the user's
// files in a folder. Callable from any thread.
class PresetCatalog {
 public:
  virtual ~PresetCatalog() = default;
  // The presets inside the plug-in, by name, in their order.
  virtual std::span<const std::string_view> factory_presets() const = 0;
  // The folder of the user's preset files, made if need be, so that hosts can
  // watch it; nothing when there is none.
  virtual std::optional<std::filesystem::path> user_folder() const = 0;
  // The preset files' extension, without the dot.
  virtual const char* file_extension() const = 0;
  // What a preset file says of itself, or why it is none.
  virtual std::variant<PresetFileInfo, std::string> read_file(
      const std::filesystem::path& path) const = 0;
};

// A preset file read to its end, not yet loaded.
struct PresetState {
  SavedState state;
  std::string name;
};

// A plug-in as the format wrappers drive it. The wrappers never call two of
// initialize, reset, process and load_state at the same time; process runs on the
// host's audio thread and must not allocate, wait or throw.
class Plugin {
 public:
  virtual ~Plugin() = default;

  // Every automatable parameter, in the order hosts see them.
  virtual std::span<Param* const> params() const = 0;

  // On every activation, with the host's rate and largest block.
  virtual bool initialize(float sample_rate, std::uint32_t max_block_frames) = 0;
  virtual void reset() = 0;
  // Right before each process: the host's tempo for the block in beats per minute,
  // or nothing when the host gave none.
  virtual void set_tempo(std::optional<double> bpm) = 0;
  // `events` are ordered by offset and all lie inside the block. True when the
  // written channels hold only zeros, which the wrappers then need not check.
  virtual bool process(float* const* outputs, std::size_t channel_count, std::size_t frames,
                       std::span<const NoteEvent> events) = 0;

  // The state hosts store with a project, as one text.
  virtual std::string save_state() const = 0;
  // Reads a state completely, changing nothing. The wrappers call it outside the
  // engine lock, at any time (also while process runs), so that a large or hostile
  // text never holds the audio thread up.
  virtual std::variant<SavedState, StateRefusal> parse_state(std::string_view text) const = 0;
  // Takes over a state read by parse_state, under the engine lock: only its values
  // are applied.
  virtual void load_state(SavedState& state) = 0;

  // Sets the values of the catalog's factory preset `index` as a host's choice of
  // it does: no gestures, the host asked for them. Called on the main thread or,
  // for a host's program change, on the audio thread: it must not allocate, wait
  // or throw. False when there is no such preset.
  virtual bool load_factory_preset(std::size_t) { return false; }
  // Reads a preset file to its end, changing nothing; or why it cannot be loaded.
  virtual std::variant<PresetState, std::string> read_preset_file(
      const std::filesystem::path&) const {
    return std::string("This plug-in has no preset files");
  }
  // Takes a preset read by read_preset_file over, as load_state takes a state.
  virtual void load_preset(PresetState& preset) { load_state(preset.state); }

  // The editor, asked for once when the instance is created. Never null.
  virtual std::unique_ptr<Editor> create_editor() = 0;

  // Runs on the host's main (UI) thread whenever the wrapper is called there for
  // the plug-in's own sake (CLAP's on_main_thread, the editor's timer).
  virtual void on_main_thread() {}
};

// Everything a format's entry points need to know about the plug-in they serve.
struct PluginInfo {
  const PluginDescription& description;
  std::unique_ptr<Plugin> (*create)();
  const PresetCatalog* presets = nullptr;  // none when the plug-in offers no presets
};

}  // namespace zelvo::params
