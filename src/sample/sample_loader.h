#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/locked_value.h"
#include "platform/file_dialog.h"
#include "sample/decode.h"
#include "sample/load_status.h"
#include "sample/sample_slot.h"

namespace zelvo {

// The persisted "sample-path" text.
using SamplePathText = fw::LockedValue<std::string>;

// What a load task writes: the slot's `display` and `pending`, the editor's status
// and "sample-path". The task holds these handles, so they outlive an editor that
// closes while it runs.
struct LoadTargets {
  std::shared_ptr<SampleSlot> slot;
  std::shared_ptr<LoadStatus> status;
  std::shared_ptr<SamplePathText> sample_path;
};

using SampleDecoder =
    std::function<std::variant<SampleData, DecodeError>(const std::filesystem::path&)>;

// Seams for tests and tools; the instrument leaves them empty. Each runs on the
// worker thread it belongs to.
struct LoadHooks {
  SampleDecoder decode;                   // empty: decode_sample_file
  std::function<void()> load_finished;    // after the load task's last step
  std::function<void()> dialog_finished;  // after the dialog thread has done its work
};

enum class RestoreOutcome { NotStarted, Published, Failed };
using RestoreListener = std::function<void(RestoreOutcome)>;

// The one filter of the LOAD dialog: "Audio" = wav, flac, mp3, ogg.
const fw::FileFilter& audio_file_filter();

// Sets the Loading text and decodes `path` on a new detached thread, which then
// records the path, sets the Loaded or Error text and publishes the sample. Returns
// at once; false when no thread could be started (the load is skipped).
bool start_sample_load(const std::filesystem::path& path, const LoadTargets& targets,
                       LoadHooks hooks = {});

// Decodes `path` on a new detached thread and publishes the sample, silently: no
// status, no "sample-path", nothing on failure. `finished` (optional) hears whether
// it published. Returns false, without calling `finished`, when no thread could be
// started.
bool start_sample_restore(const std::filesystem::path& path, std::shared_ptr<SampleSlot> slot,
                          RestoreListener finished = {}, SampleDecoder decode = {});

// The LOAD button: unless a dialog is already open, runs `dialog` on a new detached
// thread and starts a load of the chosen file. Returns at once.
void open_load_dialog(const std::shared_ptr<std::atomic<bool>>& dialog_open,
                      std::shared_ptr<fw::FileDialog> dialog, const LoadTargets& targets,
                      LoadHooks hooks = {});

// A path from its UTF-8 text (the form "sample-path" keeps), on every platform;
// nothing when the text cannot be converted.
std::optional<std::filesystem::path> path_from_utf8(std::string_view text);

}  // namespace zelvo
