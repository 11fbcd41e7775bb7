#include "editor/load_flow.h"

#include <optional>
#include <system_error>
#include <utility>

#include "base/audio_files.h"

namespace zelvo::editor {

using instrument::SampleLoadQueue;
using sample::DecodeError;
using sample::LoadOutcome;

const platform::FileFilter& audio_file_filter() {
  static const platform::FileFilter filter{
      "Audio", {base::kAudioFileExtensions.begin(), base::kAudioFileExtensions.end()}};
  return filter;
}

LoadFlow::LoadFlow(SampleLoadQueue& loads, std::shared_ptr<platform::FileDialog> dialog)
    : loads_(loads), dialog_(std::move(dialog)) {
  loads_.set_restore_reporter([status = status_](std::uint64_t request,
                                                 const std::filesystem::path& path,
                                                 const DecodeError* failure) {
    if (failure == nullptr) {
      status->show_restored(request);
    } else {
      status->show_failed_restore(request, failed_restore_status_text(path, failure->message),
                                  path.parent_path());
    }
  });
}

LoadFlow::~LoadFlow() { loads_.set_restore_reporter({}); }

void LoadFlow::load(const std::filesystem::path& path) {
  // The report holds the status, so that it outlives an editor that closes meanwhile.
  const std::uint64_t request =
      loads_.load(path, [status = status_](std::uint64_t number, const LoadOutcome& outcome) {
        status->show_outcome(number, outcome_status_text(outcome));
      });
  // After queueing, so that it carries the request's number; an outcome shown
  // already keeps its place.
  status_->show_loading(request, loading_status_text(path));
}

void LoadFlow::open_dialog() {
  if (!dialog_ || dialog_open_.exchange(true)) return;  // a dialog is on screen already
  // Without a thread the job runs here, stopped, and LOAD stays usable.
  dialog_worker_.post([this](std::stop_token stop) {
    std::optional<std::filesystem::path> chosen;
    if (!stop.stop_requested()) {
      try {
        std::filesystem::path folder = status_->dialog_folder();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder.clear();
        chosen = dialog_->pick_file({audio_file_filter()}, folder, stop);
      } catch (...) {
      }
    }
    dialog_open_.store(false);
    if (chosen && !stop.stop_requested()) load(*chosen);
  });
}

}  // namespace zelvo::editor
