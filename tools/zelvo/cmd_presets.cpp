/*
 * Lists the presets as tab-separated lines of origin, name and path, the factory ones first and
 * then those in the user's folder. Warnings go to standard error, so standard output holds only
 * preset lines.
 */
#include <iostream>

#include "commands.h"
#include "instrument/presets.h"
#include "instrument/user_presets.h"
#include "platform/path_text.h"

namespace zelvo::cli {

using instrument::PresetListing;
using instrument::UserPreset;

int run_presets(const std::vector<std::string>& args) {
  if (!args.empty()) return usage_error("presets takes no arguments");
  for (std::string_view label : instrument::kPresetLabels) {
    std::cout << "factory\t" << label << "\t-\n";  // inside the instrument: no path
  }
  const std::optional<std::filesystem::path> folder = instrument::user_preset_folder();
  // Having no folder is not a failure: the factory lines are already printed, and the exit status
  // stays 0.
  if (!folder) {
    std::cerr << "zelvo: warning: there is no folder for user presets: the system names no place "
                 "for the user's data\n";
    return 0;
  }
  const PresetListing listing = instrument::list_user_presets(*folder);
  for (const UserPreset& preset : listing.presets) {
    std::cout << "user\t" << preset.name << '\t' << platform::path_bytes(preset.path) << '\n';
  }
  // Problems come after the presets that were listed and do not change the exit status.
  for (const std::string& problem : listing.problems) {
    std::cerr << "zelvo: warning: " << problem << '\n';
  }
  return 0;
}

}  // namespace zelvo::cli
