#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace zelvo::test {

// The user's data folder pointed at a fresh folder of the test's own while the
// object lives ($XDG_DATA_HOME on POSIX, %APPDATA% on Windows, for this process
// and the programs it starts), so that no test reads or writes the real user's
// presets.
class UserDataHome {
 public:
  UserDataHome();
  ~UserDataHome();
  UserDataHome(const UserDataHome&) = delete;
  UserDataHome& operator=(const UserDataHome&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  // Where the instrument keeps the user's presets under it.
  std::filesystem::path presets() const { return dir_ / "Taluvane" / "Zelvo" / "Presets"; }

 private:
  TempDir dir_;
  std::optional<std::string> previous_;
};

}  // namespace zelvo::test
