/*
 * Runs each preset operation as a job on a worker and hands its result back through a locked
 * queue. A public call wraps its work in a lambda that fills a PresetReport; post() counts it as
 * pending, run_job() runs it or turns a refusal or exception into a failure, and report() queues
 * the result and lowers the count. A later take_reports() collects it. The mutex guards the queue
 * and the count and is not held while a job works.
 */
#include "editor/user_preset_flow.h"

#include <exception>
#include <utility>

namespace zelvo::editor {

using instrument::LoadablePreset;
using instrument::PresetFailure;
using instrument::PresetListing;
using instrument::SamplePathText;
using instrument::SamplerParams;
using instrument::UserPreset;

namespace {

constexpr const char* kNoFolder =
    "There is no folder for presets: the system names no place for the user's data";

// Such a report carries only the failure text, with no listing or saved outcome, whatever the
// job's kind.
PresetReport failed(PresetReport::Job kind, std::string message) {
  PresetReport report(kind);
  report.failure = std::move(message);
  return report;
}

PresetReport run_job(PresetReport::Job kind, const std::function<PresetReport()>& job,
                     const std::stop_token& stop) {
  if (stop.stop_requested()) return failed(kind, "The presets' thread could not be started");
  // An exception must still end in a report: report() would otherwise be skipped, pending_ would
  // stay raised and busy() would remain true.
  try {
    return job();
  } catch (const std::exception& e) {
    return failed(kind, e.what());
  }
}

}  // namespace

UserPresetFlow::UserPresetFlow(std::optional<std::filesystem::path> folder)
    : folder_(std::move(folder)) {}

PresetListing UserPresetFlow::listing() const {
  if (!folder_) return {{}, {kNoFolder}};
  return instrument::list_user_presets(*folder_);
}

void UserPresetFlow::report(PresetReport report) {
  // Both changes share one lock, so whoever sees busy() turn false finds the report already
  // queued.
  std::lock_guard lock(mutex_);
  reports_.push_back(std::move(report));
  --pending_;
}

void UserPresetFlow::post(PresetReport::Job kind, std::function<PresetReport()> job) {
  {
    // Counted before the worker has the job, so a quick finish cannot take pending_ below zero.
    // The lock ends before worker_.post(), since a job called right there locks the same mutex in
    // report().
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  // Without a thread the job is called here with its stop requested: it reports
  // that it did not run.
  worker_.post([this, kind, job = std::move(job)](std::stop_token stop) {
    report(run_job(kind, job, stop));
  });
}

void UserPresetFlow::refresh() {
  post(PresetReport::Job::Listing, [this] {
    PresetReport report(PresetReport::Job::Listing);
    report.listing = listing();
    return report;
  });
}

void UserPresetFlow::save(std::string name, std::string text, bool replace) {
  post(PresetReport::Job::Save, [this, name = std::move(name), text = std::move(text), replace] {
    PresetReport report(PresetReport::Job::Save);
    report.saved = folder_ ? instrument::save_user_preset(*folder_, name, text, replace)
                           : instrument::PresetOutcome(PresetFailure{kNoFolder});
    // Listed after the save, so the listing reflects its outcome.
    report.listing = listing();
    return report;
  });
}

void UserPresetFlow::rename(UserPreset preset, std::string new_name) {
  post(PresetReport::Job::Rename,
       [this, preset = std::move(preset), new_name = std::move(new_name)] {
         PresetReport report(PresetReport::Job::Rename);
         report.saved = folder_ ? instrument::rename_user_preset(*folder_, preset, new_name)
                                : instrument::PresetOutcome(PresetFailure{kNoFolder});
         report.listing = listing();
         return report;
       });
}

void UserPresetFlow::remove(UserPreset preset) {
  post(PresetReport::Job::Delete, [this, preset = std::move(preset)] {
    PresetReport report(PresetReport::Job::Delete);
    report.failure = instrument::delete_user_preset(preset);
    report.listing = listing();
    return report;
  });
}

void UserPresetFlow::load(UserPreset preset, std::shared_ptr<const SamplerParams> params) {
  // Captures no `this`: the preset brings its own path, and the shared handle keeps the parameters
  // alive until the job is done.
  post(PresetReport::Job::Load, [preset = std::move(preset), params = std::move(params)] {
    PresetReport report(PresetReport::Job::Load);
    // The path is kept here, not in "sample-path": the load that follows sets that
    // once the sample is there.
    const auto sample_path = std::make_shared<SamplePathText>();
    auto read = instrument::read_user_preset_state(*params, preset.path, sample_path);
    if (auto* failure = std::get_if<PresetFailure>(&read)) {
      report.failure = std::move(failure->message);
      return report;
    }
    LoadablePreset& loaded = std::get<LoadablePreset>(read);
    loaded.state.apply_fields();
    report.loaded =
        LoadedPreset{std::move(loaded.state), std::move(loaded.name), sample_path->get()};
    return report;
  });
}

std::vector<PresetReport> UserPresetFlow::take_reports() {
  std::lock_guard lock(mutex_);
  // Leaves the queue empty, so each report is handed out once.
  return std::exchange(reports_, {});
}

bool UserPresetFlow::busy() const {
  std::lock_guard lock(mutex_);
  return pending_ > 0;
}

}  // namespace zelvo::editor
