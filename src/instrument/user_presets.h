#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "instrument/preset_file.h"

namespace zelvo::instrument {

// The user's presets: one file NAME.zelvopreset each, in a folder of the user's
// data (Taluvane/Zelvo/Presets), made when the first one is saved. Files are
// written whole to a temporary name and then renamed, so that no preset is ever
// seen half-written. Everything here does file I/O: the editor calls it on a
// thread of its own.

inline constexpr char kPresetFileExtension[] = "zelvopreset";  // without the dot

// The folder, whether or not it exists yet; nothing when the system names no
// place for the user's data.
std::optional<std::filesystem::path> user_preset_folder();

// The file name a preset's name gets, without the extension: the name with each
// character a file system refuses (/ \ : * ? " < > |, control characters, a
// trailing dot or space) replaced by "_", a name Windows reserves (CON, COM1, ...)
// followed by "_", and cut to a length every system takes.
std::string preset_file_stem(std::string_view name);

struct UserPreset {
  std::string name;  // the shown name: the file's own, else its file name
  std::filesystem::path path;
  std::string created;  // as the file gives it; may be empty
};

// The presets of a folder, sorted by name, and a line for each file that is not
// one or cannot be read. A folder that does not exist holds no presets.
struct PresetListing {
  std::vector<UserPreset> presets;
  std::vector<std::string> problems;
};
PresetListing list_user_presets(const std::filesystem::path& folder);

// What went wrong, in words for the user.
struct PresetFailure {
  std::string message;
};

// A preset file's name and time, or why it is no preset.
std::variant<UserPreset, PresetFailure> read_user_preset_info(const std::filesystem::path& path);

// A preset file's whole text, within a state's size cap.
std::variant<std::string, PresetFailure> read_user_preset(const std::filesystem::path& path);

// A preset file read to its end for loading, changing nothing: its state, whose
// sample-path fields go to `sample_path` when applied, and its shown name.
struct LoadablePreset {
  params::SavedState state;
  std::string name;
};
std::variant<LoadablePreset, PresetFailure> read_user_preset_state(
    const SamplerParams& params, const std::filesystem::path& path,
    std::shared_ptr<SamplePathText> sample_path);

// Saving: the preset written, or the one of the same name that is there already
// (unless `replace`, which writes over it), or what went wrong.
struct PresetExists {
  UserPreset existing;
};
using PresetOutcome = std::variant<UserPreset, PresetExists, PresetFailure>;

// `text` is the preset's file text (preset_file_text) for `name`.
PresetOutcome save_user_preset(const std::filesystem::path& folder, std::string_view name,
                               std::string_view text, bool replace);
// Gives a preset another name (and the file name that goes with it); a preset
// that has the new name already is left alone (PresetExists).
PresetOutcome rename_user_preset(const std::filesystem::path& folder, const UserPreset& preset,
                                 std::string_view new_name);
// The message when it could not be deleted.
std::optional<std::string> delete_user_preset(const UserPreset& preset);

}  // namespace zelvo::instrument
