#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "editor/load_status.h"
#include "instrument/sample_load_queue.h"
#include "params/worker.h"
#include "platform/file_dialog.h"

namespace zelvo::editor {

// The one filter of the LOAD dialog: "Audio", the audio files' extensions.
const platform::FileFilter& audio_file_filter();

// The editor's side of loading: the status line, the LOAD dialog on a thread of its
// own, and the loads they queue on the instance. Made once with the editor; a load
// it has queued still lands after it is gone, while an open dialog is closed (its
// program killed) and its thread joined when it goes. It hears how the instance's
// restores end, so that a project's sample that cannot be loaded shows.
class LoadFlow {
 public:
  LoadFlow(instrument::SampleLoadQueue& loads, std::shared_ptr<platform::FileDialog> dialog);
  ~LoadFlow();
  LoadFlow(const LoadFlow&) = delete;
  LoadFlow& operator=(const LoadFlow&) = delete;

  const std::shared_ptr<LoadStatus>& status() const { return status_; }
  bool dialog_open() const { return dialog_open_.load(); }

  // A file dropped, pasted or chosen: queues its load and shows the Loading text,
  // then the Loaded or Error text once it ends (unless a newer load supersedes it).
  void load(const std::filesystem::path& path);

  // The LOAD button: unless a dialog is already open, shows one and loads the
  // chosen file. Returns at once. While a failed restore shows, the dialog opens in
  // the project's sample's folder, if there is one.
  void open_dialog();

  // For tests: blocks until the dialog has closed and queued its load, if any.
  void wait_until_dialog_closed() { dialog_worker_.wait_until_idle(); }

 private:
  instrument::SampleLoadQueue& loads_;
  std::shared_ptr<platform::FileDialog> dialog_;
  std::shared_ptr<LoadStatus> status_ = std::make_shared<LoadStatus>();
  std::atomic<bool> dialog_open_{false};
  params::Worker dialog_worker_;  // last: joined before the rest goes
};

}  // namespace zelvo::editor
