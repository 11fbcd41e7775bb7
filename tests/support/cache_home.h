#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace zelvo::test {

// Points the user's cache (XDG_CACHE_HOME; LOCALAPPDATA on Windows) at a fresh
// temporary folder while it lives, so that no test writes into the user's own.
class TemporaryCacheHome {
 public:
  TemporaryCacheHome();
  ~TemporaryCacheHome();
  TemporaryCacheHome(const TemporaryCacheHome&) = delete;
  TemporaryCacheHome& operator=(const TemporaryCacheHome&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  // Where the instrument keeps its files there.
  std::filesystem::path instrument_folder() const { return dir_ / "Taluvane" / "Zelvo"; }

 private:
  TempDir dir_;
  std::optional<std::string> before_;
};

}  // namespace zelvo::test
