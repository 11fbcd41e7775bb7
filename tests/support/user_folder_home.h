#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace zelvo::test {

enum class UserFolder {
  Data,   // $XDG_DATA_HOME on POSIX, %APPDATA% on Windows
  Cache,  // $XDG_CACHE_HOME on POSIX, %LOCALAPPDATA% on Windows
};

// One of the user's folders pointed at a fresh folder of the test's own while the
// object lives (for this process and the programs it starts), so that no test
// reads or writes the real user's files.
class TemporaryUserFolder {
 public:
  explicit TemporaryUserFolder(UserFolder folder);
  ~TemporaryUserFolder();
  TemporaryUserFolder(const TemporaryUserFolder&) = delete;
  TemporaryUserFolder& operator=(const TemporaryUserFolder&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  // Where the instrument keeps its files there.
  std::filesystem::path instrument_folder() const { return dir_ / "Taluvane" / "Zelvo"; }

 private:
  UserFolder folder_;
  TempDir dir_;
  std::optional<std::string> previous_;
};

// The user's data folder, where the presets are.
class UserDataHome : public TemporaryUserFolder {
 public:
  UserDataHome() : TemporaryUserFolder(UserFolder::Data) {}
  std::filesystem::path presets() const { return instrument_folder() / "Presets"; }
};

// The user's cache folder, where MIDI parts are written.
class TemporaryCacheHome : public TemporaryUserFolder {
 public:
  TemporaryCacheHome() : TemporaryUserFolder(UserFolder::Cache) {}
};

}  // namespace zelvo::test
