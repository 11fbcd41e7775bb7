#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "instrument/sampler_params.h"
#include "instrument/user_presets.h"
#include "params/worker.h"

namespace zelvo::editor {

// A user preset read for loading: the values to set and the sample it names.
struct LoadedPreset {
  params::SavedState state;  // read for the instance's parameters
  std::string name;
  std::string sample_path;  // as "sample-path" keeps it; empty when it names none
};

// What a finished job tells the frame. Every job but a load ends with a fresh
// listing of the folder.
struct PresetReport {
  enum class Job { Listing, Save, Rename, Delete, Load };
  explicit PresetReport(Job kind) : job(kind) {}

  Job job;
  std::optional<instrument::PresetListing> listing;
  std::optional<instrument::PresetOutcome> saved;  // of a save or a rename
  std::optional<std::string> failure;              // of a delete or a load
  std::optional<LoadedPreset> loaded;
};

// The editor's side of the user's presets: the USER popup's saves, loads, renames,
// deletes and listings of the folder, each run on a thread of the flow's own (a
// frame never waits for a file), their reports taken by a later frame. Made once
// with the editor; its thread is joined when it goes.
class UserPresetFlow {
 public:
  // No folder: every job reports that there is none.
  explicit UserPresetFlow(std::optional<std::filesystem::path> folder);
  UserPresetFlow(const UserPresetFlow&) = delete;
  UserPresetFlow& operator=(const UserPresetFlow&) = delete;

  void refresh();
  // `text` is the preset's file text, made on the GUI thread from the values then.
  void save(std::string name, std::string text, bool replace);
  void rename(instrument::UserPreset preset, std::string new_name);
  void remove(instrument::UserPreset preset);
  void load(instrument::UserPreset preset, std::shared_ptr<const instrument::SamplerParams> params);

  std::vector<PresetReport> take_reports();
  // Jobs posted and not yet reported.
  bool busy() const;

  // For tests: blocks until every job posted so far has reported.
  void wait_until_idle() { worker_.wait_until_idle(); }

 private:
  // Runs `job` on the thread, or reports that it could not run.
  void post(PresetReport::Job kind, std::function<PresetReport()> job);
  void report(PresetReport report);
  instrument::PresetListing listing() const;

  std::optional<std::filesystem::path> folder_;
  mutable std::mutex mutex_;
  std::vector<PresetReport> reports_;
  int pending_ = 0;
  params::Worker worker_;  // last: joined before the rest goes
};

}  // namespace zelvo::editor
