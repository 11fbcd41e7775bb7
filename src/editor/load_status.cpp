/*
 * Builds the status texts and decides which one stays when loads and restores report in any order.
 * The writers take the mutex and go through show(), which accepts or drops a text by its request
 * number; the restore flag and the folder change only with an accepted text. The free functions
 * touch no shared state, so callers compose a text before the lock is taken.
 */
#include "editor/load_status.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

#include "base/utf.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace zelvo::editor {

using base::utf8_rendering;
using platform::native_path_text;
using platform::path_bytes;
using sample::DecodeError;
using sample::LoadOutcome;
using sample::SampleData;
using sample::SharedSample;

namespace {

// Seconds with exactly two decimals, halves rounded away from zero. The float times
// 100 is exact in a double, so the rounding sees the true value.
std::string two_decimals(float seconds) {
  const double hundredths = std::round(static_cast<double>(seconds) * 100.0);
  // The negated comparison also catches not-a-number, and the upper limit keeps the conversion to
  // an integer within range.
  if (!(hundredths >= 0.0) || hundredths > 1e15) return "0.00";
  const auto whole = static_cast<std::uint64_t>(hundredths);
  const std::uint64_t fraction = whole % 100;
  // The fraction needs its leading zero: 105 hundredths read "1.05", not "1.5".
  return std::to_string(whole / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

}  // namespace

std::string LoadStatus::text() const {
  // Returns a copy, since a writer may replace text_ as soon as the lock is released.
  std::lock_guard lock(mutex_);
  return text_;
}

void LoadStatus::show_loading(std::uint64_t request, std::string text) {
  std::lock_guard lock(mutex_);
  show(request, false, std::move(text));
}

void LoadStatus::show_outcome(std::uint64_t request, std::string text) {
  std::lock_guard lock(mutex_);
  show(request, true, std::move(text));
}

void LoadStatus::show_failed_restore(std::uint64_t request, std::string text,
                                     std::filesystem::path dialog_folder) {
  std::lock_guard lock(mutex_);
  // The flag and the folder are set after show(), which clears both; a dropped report leaves those
  // of the newer text alone.
  if (!show(request, true, std::move(text))) return;
  failed_restore_shown_ = true;
  dialog_folder_ = std::move(dialog_folder);
}

void LoadStatus::show_restored(std::uint64_t request) {
  std::lock_guard lock(mutex_);
  // Without a failure on show there is nothing to take back, and neither the text nor request_
  // changes.
  if (failed_restore_shown_) show(request, true, std::string(kIdleStatusText));
}

std::filesystem::path LoadStatus::dialog_folder() const {
  std::lock_guard lock(mutex_);
  return dialog_folder_;
}

// The caller must hold mutex_, which is not recursive, so this does not lock it again.
bool LoadStatus::show(std::uint64_t request, bool outcome, std::string text) {
  // If request 5's outcome comes first, its Loading text is dropped, and so is a second outcome
  // for 5; anything from request 6 is taken. The initial state, request 0 with its outcome shown,
  // lets numbers from 1 up through.
  const bool newer = request > request_ || (request == request_ && outcome && !outcome_shown_);
  if (!newer) return false;
  request_ = request;
  outcome_shown_ = outcome;
  text_ = std::move(text);
  failed_restore_shown_ = false;
  dialog_folder_.clear();
  return true;
}

std::string loading_status_text(const std::filesystem::path& path) {
  const std::optional<std::string> name = native_path_text(path.filename().native());
  const std::string shown = name && !name->empty() ? platform::upper_case(*name) : "SAMPLE";
  return "LOADING " + shown + "...";
}

std::string length_text(const SampleData& sample) {
  const float rate = sample.sample_rate();
  const float seconds = rate > 0.0f ? static_cast<float>(sample.frame_count()) / rate : 0.0f;
  return two_decimals(seconds);
}

std::string loaded_status_text(const SampleData& sample) {
  std::string text = "LOADED " + sample.name() + " (" + length_text(sample) + "s \u00B7 " +
                     std::to_string(sample.slices().size()) + " SLICES)";
  if (sample.load_warning()) text += " \u00B7 WARNING: " + *sample.load_warning();
  return text;
}

std::string error_status_text(std::string_view message) { return "ERROR: " + std::string(message); }

std::string failed_restore_status_text(const std::filesystem::path& path,
                                       std::string_view message) {
  return "ERROR: PROJECT SAMPLE " + utf8_rendering(path_bytes(path.filename())) +
         " NOT LOADED: " + std::string(message);
}

std::string outcome_status_text(const LoadOutcome& outcome) {
  if (const auto* error = std::get_if<DecodeError>(&outcome))
    return error_status_text(error->message);
  // What is not an error is a shared sample, whose pointer must not be null here.
  return loaded_status_text(*std::get<SharedSample>(outcome));
}

}  // namespace zelvo::editor
