#include "editor/load_flow.h"

#include <optional>
#include <utility>

namespace zelvo {

const fw::FileFilter& audio_file_filter() {
  static const fw::FileFilter filter{"Audio", {"wav", "flac", "mp3", "ogg"}};
  return filter;
}

LoadFlow::LoadFlow(SampleLoadQueue& loads, std::shared_ptr<fw::FileDialog> dialog)
    : loads_(loads), dialog_(std::move(dialog)) {}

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
        chosen = dialog_->pick_file({audio_file_filter()}, stop);
      } catch (...) {
      }
    }
    dialog_open_.store(false);
    if (chosen && !stop.stop_requested()) load(*chosen);
  });
}

}  // namespace zelvo
