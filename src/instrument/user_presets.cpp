/*
 * Keeps presets as files in one folder: lists, reads, saves, renames and deletes them, and words
 * failures for the user. A preset is known by the name inside its file, so saving and renaming
 * first scan the folder for that name and only then pick a file name from preset_file_stem. Preset
 * text reaches the disk through write_preset_file, whose mode without replacing catches a file
 * that turned up after the scan. Nothing is remembered between calls; each works from what the
 * disk holds at that moment.
 */
#include "instrument/user_presets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/utf.h"
#include "params/state_stream.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/user_folders.h"

namespace zelvo::instrument {

using platform::OpenFailure;
using platform::OutputFile;

namespace {

// NAME_MAX is 255 bytes on most POSIX file systems; the extension and a " (99)"
// must fit beside the stem.
constexpr std::size_t kMaxStemBytes = 200;
// " (2)" to " (99)" after a stem whose file holds another name.
constexpr int kMaxStemSuffix = 99;

constexpr std::array<std::string_view, 4> kReservedNames = {"CON", "PRN", "AUX", "NUL"};
constexpr std::array<std::string_view, 2> kReservedNumberedNames = {"COM", "LPT"};

// The ranges are the control characters: below 0x20, then DEL and the block up to 0x9F.
bool refused_in_file_names(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\' || c == ':' || c == '*' ||
         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// Windows takes these (before any extension) for devices.
bool reserved_by_windows(std::string_view base) {
  for (std::string_view name : kReservedNames) {
    if (base::equals_ignoring_case(base, name)) return true;
  }
  for (std::string_view name : kReservedNumberedNames) {
    // Exactly four characters with a digit from 1 to 9: "com1" is caught, "COM0" and "COM10" are
    // not.
    if (base.size() == 4 && base::starts_with_ignoring_case(base, name) && base[3] >= '1' &&
        base[3] <= '9') {
      return true;
    }
  }
  return false;
}

// A path as the user reads it.
std::string shown(const std::filesystem::path& path) {
  return base::utf8_rendering(platform::path_bytes(path));
}

std::filesystem::path path_of(std::string_view utf8) {
  return platform::path_from_bytes(utf8).value_or(std::filesystem::path());
}

PresetFailure not_a_preset(const std::filesystem::path& path, const params::StateRefusal& why) {
  return {shown(path.filename()) + ": not a preset (" + why.reason + ")"};
}

// The name a file gives itself, else its file name.
std::string shown_name(const std::filesystem::path& path, std::string own_name) {
  return !own_name.empty() ? std::move(own_name) : shown(path.stem());
}

bool is_preset_file_name(const std::filesystem::path& path) {
  const std::string name = platform::path_bytes(path.filename());
  const std::string extension = "." + std::string(kPresetFileExtension);
  // Strictly longer, so that a file called just ".zelvopreset" does not count, and so that the
  // subtraction below cannot wrap round.
  return name.size() > extension.size() &&
         base::equals_ignoring_case(std::string_view(name).substr(name.size() - extension.size()),
                                    extension);
}

std::filesystem::path preset_path(const std::filesystem::path& folder, std::string_view stem,
                                  int suffix) {
  std::string name(stem);
  // Suffix 1 is the bare stem: "Pad" gives "Pad.zelvopreset", then "Pad (2).zelvopreset".
  if (suffix > 1) name += " (" + std::to_string(suffix) + ")";
  return folder / path_of(name + "." + std::string(kPresetFileExtension));
}

// Sorts without regard to ASCII case first, then by exact name, then by path. The last two settle
// ties, so that "Pad" and "pad" keep a fixed order whatever order the directory is read in.
bool before(const UserPreset& a, const UserPreset& b) {
  const std::string lower_a = base::ascii_lower(a.name);
  const std::string lower_b = base::ascii_lower(b.name);
  if (lower_a != lower_b) return lower_a < lower_b;
  if (a.name != b.name) return a.name < b.name;
  return a.path < b.path;
}

std::optional<PresetFailure> make_folder(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder that exists already is no error, so each save can come through here.
  std::filesystem::create_directories(folder, error);
  if (!error) return std::nullopt;
  return PresetFailure{"Cannot make the preset folder " + shown(folder) + ": " + error.message()};
}

// The folder's presets into `listing`; the message when the folder cannot be read.
std::optional<std::string> list_into(const std::filesystem::path& folder, PresetListing& listing) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error == std::errc::no_such_file_or_directory) return std::nullopt;  // made on first save
  // An error while stepping ends the loop and is reported after it; the presets found until then
  // stay in the listing, sorted.
  for (const std::filesystem::directory_iterator end; !error && entries != end;
       entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    // An error code of its own: a single entry whose type cannot be read is skipped, where setting
    // `error` would end the whole scan.
    std::error_code not_regular;
    if (!is_preset_file_name(path) || !entries->is_regular_file(not_regular)) continue;
    // This reads the file's whole text, so a listing costs a full read of each preset in the
    // folder.
    auto preset = read_user_preset_info(path);
    if (auto* failure = std::get_if<PresetFailure>(&preset)) {
      listing.problems.push_back(std::move(failure->message));
    } else {
      listing.presets.push_back(std::move(std::get<UserPreset>(preset)));
    }
  }
  std::sort(listing.presets.begin(), listing.presets.end(), before);
  if (!error) return std::nullopt;
  return "Cannot read the preset folder " + shown(folder) + ": " + error.message();
}

// The preset of `name` in the folder, apart from the one at `other_than`.
std::variant<std::optional<UserPreset>, PresetFailure> preset_named(
    const std::filesystem::path& folder, std::string_view name,
    const std::filesystem::path& other_than = {}) {
  PresetListing listing;
  // Only an unreadable folder fails the search. Files that are no presets merely add to
  // listing.problems, which is dropped here.
  if (auto problem = list_into(folder, listing)) return PresetFailure{*problem};
  for (UserPreset& preset : listing.presets) {
    // Names compare exactly, so "Pad" and "pad" are two presets. The default `other_than` is empty
    // and excludes nothing.
    if (preset.name == name && preset.path != other_than) {
      return std::optional<UserPreset>(std::move(preset));
    }
  }
  return std::optional<UserPreset>();
}

// Carries nothing; it marks success among the outcomes.
struct Written {};
using WriteOutcome = std::variant<Written, OutputFile::TargetExists, PresetFailure>;

// The whole text to a temporary file beside `path`, then renamed onto it; with
// `replace` false, a file that is there by then is kept.
WriteOutcome write_preset_file(const std::filesystem::path& path, std::string_view text,
                               bool replace) {
  auto created = OutputFile::create(path);
  if (auto* message = std::get_if<std::string>(&created)) return PresetFailure{*message};
  OutputFile& out = std::get<OutputFile>(created);
  std::FILE* stream = out.stream();
  if (stream != nullptr) std::fwrite(text.data(), 1, text.size(), stream);
  // A failed write shows in the commit, which then keeps the target as it was.
  if (replace) {
    auto committed = out.commit();
    if (auto* message = std::get_if<std::string>(&committed)) return PresetFailure{*message};
    return Written{};
  }
  // A target that is there comes back as TargetExists, apart from the failures, because
  // write_new_preset goes on from it to look at that file or try the next suffix.
  auto committed = out.commit_without_replacing();
  if (auto* message = std::get_if<std::string>(&committed)) return PresetFailure{*message};
  if (std::holds_alternative<OutputFile::TargetExists>(committed))
    return OutputFile::TargetExists{};
  return Written{};
}

// Builds the entry from the text just written instead of reading the file again. A text that
// read_preset_info refuses leaves `created` empty.
UserPreset written_preset(std::string_view name, std::filesystem::path path,
                          std::string_view text) {
  auto info = read_preset_info(text);
  std::string created =
      std::holds_alternative<PresetInfo>(info) ? std::get<PresetInfo>(info).created : std::string();
  return {std::string(name), std::move(path), std::move(created)};
}

// Writes a preset under a file name of its own: the stem of its name, or the
// first free one after it. A file that another writer gave the same name
// meanwhile is that preset: PresetExists, or written over with `replace`.
PresetOutcome write_new_preset(const std::filesystem::path& folder, std::string_view name,
                               std::string_view text, bool replace,
                               const std::filesystem::path& old_path = {}) {
  // Different names can share a stem: "a/b" and "a:b" both give "a_b". The second one saved finds
  // the first's file, sees another name in it and goes on to "a_b (2)".
  const std::string stem = preset_file_stem(name);
  for (int suffix = 1; suffix <= kMaxStemSuffix; ++suffix) {
    const std::filesystem::path path = preset_path(folder, stem, suffix);
    std::error_code ignored;
    // The old file of a preset being renamed (on a system that ignores case).
    const bool same_file =
        !old_path.empty() && std::filesystem::equivalent(path, old_path, ignored);
    // Replacing is allowed only onto the preset's own old file. Renaming "pad" to "Pad" where case
    // is ignored, or "a/b" to "a:b" anywhere, thus keeps the file name without a suffix. When
    // equivalent fails, as it does for a path that does not exist yet, it gives false and nothing
    // is replaced.
    WriteOutcome outcome = write_preset_file(path, text, same_file);
    if (auto* failure = std::get_if<PresetFailure>(&outcome)) return std::move(*failure);
    if (std::holds_alternative<Written>(outcome)) return written_preset(name, path, text);
    // Reached only when the target exists. If it cannot be read as a preset, or holds another
    // name, it is left alone and the next suffix is tried.
    auto there = read_user_preset_info(path);
    if (auto* preset = std::get_if<UserPreset>(&there); preset && preset->name == name) {
      if (!replace) return PresetExists{std::move(*preset)};
      outcome = write_preset_file(path, text, true);
      if (auto* failure = std::get_if<PresetFailure>(&outcome)) return std::move(*failure);
      return written_preset(name, path, text);
    }
  }
  // Every file name from the bare stem to " (99)" is taken by something else.
  return PresetFailure{"No free file name for the preset " + std::string(name)};
}

}  // namespace

std::optional<std::filesystem::path> user_preset_folder() {
  std::optional<std::filesystem::path> data = platform::user_data_folder();
  if (!data) return std::nullopt;
  return *data / "Taluvane" / "Zelvo" / "Presets";
}

std::string preset_file_stem(std::string_view name) {
  std::string stem;
  for (std::size_t at = 0; at < name.size();) {
    // Moves `at` past the character it returns, which is why the loop has no step of its own.
    const char32_t c = base::next_character(name, at);
    const std::size_t before_append = stem.size();
    if (refused_in_file_names(c)) {
      stem += '_';
    } else {
      base::append_utf8(stem, c);
    }
    // Takes back the whole character that passed the limit, so that the cut never splits a UTF-8
    // sequence: 199 bytes and a two-byte character make 201, and the stem goes back to 199.
    if (stem.size() > kMaxStemBytes) {
      stem.resize(before_append);
      break;
    }
  }
  // Runs after the cut, which can leave a dot or space at the end. Each one is replaced in place,
  // back to the first other character: "Pad. " becomes "Pad__", with its length unchanged.
  for (std::size_t i = stem.size(); i > 0 && (stem[i - 1] == '.' || stem[i - 1] == ' '); --i) {
    stem[i - 1] = '_';
  }
  // Only the part before the first dot is tested, and the "_" goes right after it: "con.fx"
  // becomes "con_.fx", and "CON" becomes "CON_".
  const std::size_t dot = stem.find('.');
  if (reserved_by_windows(std::string_view(stem).substr(0, dot))) {
    stem.insert(dot == std::string::npos ? stem.size() : dot, "_");
  }
  return stem;
}

std::variant<std::string, PresetFailure> read_user_preset(const std::filesystem::path& path) {
  auto read = platform::read_regular_file(path, params::kMaxStateBytes);
  if (auto* failure = std::get_if<OpenFailure>(&read)) {
    const std::string file = shown(path.filename());
    if (failure->step == OpenFailure::Step::TooLarge) {
      // The size is spelled out in the text, so a change to params::kMaxStateBytes needs one here
      // too.
      return PresetFailure{file + ": larger than the 64 MiB a preset may take"};
    }
    return PresetFailure{"Cannot read " + file + ": " + failure->text};
  }
  return std::move(std::get<std::string>(read));
}

std::variant<UserPreset, PresetFailure> read_user_preset_info(const std::filesystem::path& path) {
  auto text = read_user_preset(path);
  if (auto* failure = std::get_if<PresetFailure>(&text)) return std::move(*failure);
  auto info = read_preset_info(std::get<std::string>(text));
  // The file was readable but its content was refused, so the message gives the parser's reason.
  if (auto* refusal = std::get_if<params::StateRefusal>(&info)) return not_a_preset(path, *refusal);
  PresetInfo& preset = std::get<PresetInfo>(info);
  return UserPreset{shown_name(path, std::move(preset.name)), path, std::move(preset.created)};
}

std::variant<LoadablePreset, PresetFailure> read_user_preset_state(
    const SamplerParams& params, const std::filesystem::path& path,
    std::shared_ptr<SamplePathText> sample_path) {
  auto text = read_user_preset(path);
  if (auto* failure = std::get_if<PresetFailure>(&text)) return std::move(*failure);
  // Refusals and the fallback to the file name work as in read_user_preset_info, so a preset loads
  // under the name it is listed by.
  auto read = read_preset_text(params, std::get<std::string>(text), std::move(sample_path));
  if (auto* refusal = std::get_if<params::StateRefusal>(&read)) return not_a_preset(path, *refusal);
  PresetReading& preset = std::get<PresetReading>(read);
  return LoadablePreset{std::move(preset.state), shown_name(path, std::move(preset.info.name))};
}

PresetListing list_user_presets(const std::filesystem::path& folder) {
  PresetListing listing;
  // A folder error becomes one more problem line, beside whatever presets were read before it.
  if (auto problem = list_into(folder, listing)) listing.problems.push_back(std::move(*problem));
  return listing;
}

PresetOutcome save_user_preset(const std::filesystem::path& folder, std::string_view name,
                               std::string_view text, bool replace) {
  if (auto problem = preset_name_problem(name)) return PresetFailure{*problem};
  // Comes after the name check, so that a refused name creates no folder, and before the writing,
  // which needs the folder to be there.
  if (auto failure = make_folder(folder)) return std::move(*failure);
  auto existing = preset_named(folder, name);
  if (auto* failure = std::get_if<PresetFailure>(&existing)) return std::move(*failure);
  if (auto& preset = std::get<std::optional<UserPreset>>(existing)) {
    if (!replace) return PresetExists{std::move(*preset)};
    // Goes to the path where the preset was found, which may not be the one its stem would give.
    // Writing to the stem's path instead could leave two files with the same name inside.
    WriteOutcome outcome = write_preset_file(preset->path, text, true);
    if (auto* failure = std::get_if<PresetFailure>(&outcome)) return std::move(*failure);
    return written_preset(name, preset->path, text);
  }
  return write_new_preset(folder, name, text, replace);
}

PresetOutcome rename_user_preset(const std::filesystem::path& folder, const UserPreset& preset,
                                 std::string_view new_name) {
  if (auto problem = preset_name_problem(new_name)) return PresetFailure{*problem};
  // Nothing to do, and the disk is not touched.
  if (new_name == preset.name) return preset;
  // Leaves the preset's own file out of the search, so that it cannot clash with itself if it
  // already holds the new name.
  auto existing = preset_named(folder, new_name, preset.path);
  if (auto* failure = std::get_if<PresetFailure>(&existing)) return std::move(*failure);
  if (auto& other = std::get<std::optional<UserPreset>>(existing)) {
    return PresetExists{std::move(*other)};
  }
  auto text = read_user_preset(preset.path);
  if (auto* failure = std::get_if<PresetFailure>(&text)) return std::move(*failure);
  // The creation time is carried over; a rename changes only the name.
  const std::string renamed =
      with_preset_info(std::get<std::string>(text), {std::string(new_name), preset.created});

  // Without `replace`, a preset that another writer saved under the new name since the search
  // comes back as PresetExists, and the old file stays.
  PresetOutcome outcome = write_new_preset(folder, new_name, renamed, false, preset.path);
  const auto* written = std::get_if<UserPreset>(&outcome);
  std::error_code error;
  // Either nothing was written, or the new text went onto the old file itself; in that case
  // removing the old path would delete the renamed preset.
  if (written == nullptr || std::filesystem::equivalent(written->path, preset.path, error)) {
    return outcome;
  }
  // Only now that the new file holds it: nothing is lost if this fails.
  if (!std::filesystem::remove(preset.path, error) && error) {
    // Both files exist at this point. An old file that has already gone gives false without an
    // error and so counts as removed.
    return PresetFailure{"Renamed, but cannot remove " + shown(preset.path.filename()) + ": " +
                         error.message()};
  }
  return outcome;
}

std::optional<std::string> delete_user_preset(const UserPreset& preset) {
  std::error_code error;
  // A file that is already gone sets no error, so deleting it counts as done.
  std::filesystem::remove(preset.path, error);
  if (!error) return std::nullopt;
  return "Cannot delete " + shown(preset.path.filename()) + ": " + error.message();
}

}  // namespace zelvo::instrument
