#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "sample/sample_data.h"
#include "sample/sample_loader.h"

namespace zelvo::editor {

inline constexpr std::string_view kIdleStatusText =
    "SAMPLER ENGINE \u00B7 DRAG WAV/MP3/OGG OR CLICK LOAD";

// The editor's one-line status text, behind its own lock. Writers replace the
// whole text for a numbered load request; the editor reads it every frame. Texts
// of a request older than the one shown are dropped, and so is a request's Loading
// text once its outcome is shown, so that whichever thread gets here first, the
// newest request's latest text stays.
//
// A restore of a project's sample is a request too: its failure shows as an
// outcome, with the folder LOAD's dialog opens in while that text shows; a restore
// that published takes such a text back to the Idle one.
class LoadStatus {
 public:
  std::string text() const;
  void show_loading(std::uint64_t request, std::string text);
  void show_outcome(std::uint64_t request, std::string text);
  void show_failed_restore(std::uint64_t request, std::string text,
                           std::filesystem::path dialog_folder);
  void show_restored(std::uint64_t request);
  // Empty unless a failed restore's text shows.
  std::filesystem::path dialog_folder() const;

 private:
  bool show(std::uint64_t request, bool outcome, std::string text);

  mutable std::mutex mutex_;
  std::string text_{kIdleStatusText};
  std::uint64_t request_ = 0;
  bool outcome_shown_ = true;
  bool failed_restore_shown_ = false;
  std::filesystem::path dialog_folder_;
};

// "LOADING KICK.WAV...": the file name in upper case, or SAMPLE when the path has
// no file name or it is not valid Unicode.
std::string loading_status_text(const std::filesystem::path& path);

// A sample's length in seconds with two decimals, "1.50" (0 without a rate).
std::string length_text(const sample::SampleData& sample);

// "LOADED Kick.wav (1.50s · 8 SLICES)", followed by " · WARNING: " and the load's
// warning when the decoder kept a damaged file.
std::string loaded_status_text(const sample::SampleData& sample);

// "ERROR: " and the decoder's message.
std::string error_status_text(std::string_view message);

// "ERROR: PROJECT SAMPLE Kick.wav NOT LOADED: " and the decoder's message;
// a name that is no text shows U+FFFD for what is not.
std::string failed_restore_status_text(const std::filesystem::path& path, std::string_view message);

// The Loaded or the Error text.
std::string outcome_status_text(const sample::LoadOutcome& outcome);

}  // namespace zelvo::editor
